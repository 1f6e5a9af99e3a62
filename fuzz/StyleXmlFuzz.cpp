// The XML that styles and materials arrive in: a rendering-style element, a material asset, a material
// library and the legacy-style mapping file. The first byte picks the reader (a row of `kReaders`; a new
// reader is a new row), the second is the style version where one applies, the rest is the document.
// Every reader must answer or refuse; what reads must write, and what it writes must read again.
#include "appearance/rendering/ColorMigrationHelper.h"
#include "appearance/rendering/RenderingStyle.h"
#include "jp/MavrinAsset.h"
#include "jp/MavrinLib.h"
#include "wbx/XmlElement.h"
#include "win/MessageBox.h"
#include "win/Module.h"

#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace {

struct Input {
    JPxXmlElement element;
    std::string_view text;
    std::int32_t version = 0;
};

void RenderingStyle(const Input& in) {
    delete FWxRenderingStyle::CreateStyle(in.element, in.version);
    (void)FWxRenderingStyle::ConvertToMavrinMaterial(in.element, in.version);
    (void)FWxRenderingStyle::IsStyleCustomized(in.element, in.version);
    FWxRenderingStyle* style = nullptr;
    bool renamed = false, listed = false;
    const JPxMavrinLibManager* manager = JPxMavrinLibManager::GetMavrinLibManager(1);
    const JPxMavrinLib* library = manager ? manager->GetSystemAppearanceLib() : nullptr;
    (void)FWxRenderingStyle::MigrateStyleFromXML(in.element, in.version, library ? library->GetLibraryId() : L"", style,
                                                 renamed, listed);
    if (style) {
        JPxXmlElement written(L"Style");
        style->SaveAttributes(written);
        delete style;
    }
}

void MaterialAsset(const Input& in) {
    const JPxMavrinAssetPtr asset = JPxMavrinAssetPtr::Asset::FromXml(in.element);
    if (!asset)
        return;
    const JPxMavrinAssetPtr again = JPxMavrinAssetPtr::Asset::FromXml(asset->ToXml());
    if (!again || !again->IsEqual(*asset, true, true))
        std::abort();
}

void MaterialLibrary(const Input& in) {
    for (const JPxXmlElement& child : in.element.children())
        (void)JPxMavrinLib::FromXml(child);
    (void)JPxMavrinLib::FromXml(in.element);
}

void StyleMapping(const Input& in) {
    static const std::string path =
        (std::filesystem::temp_directory_path() / ("tnd-fuzz-mapping-" + std::to_string(::getpid()) + ".xml")).string();
    std::ofstream(path, std::ios::binary).write(in.text.data(), static_cast<std::streamsize>(in.text.size()));
    FWxColorMigrationHelper& mapping = FWxColorMigrationHelper::Get();
    if (!mapping.LoadFrom(WBxString16::FromUtf8(path)))
        return;
    for (const wchar_t* name : {L"Chrome", L"Default", L""}) {
        const WBxString16 id = mapping.GetMappingMavrinMaterialId(name);
        (void)mapping.GetMavrinMaterialId(name);
        (void)mapping.GetMavrinMaterialName(id, 0x0409);
        WBxString16 out;
        (void)mapping.TranslateName(name, 0x0407, out);
    }
}

constexpr std::array kReaders{&RenderingStyle, &MaterialAsset, &MaterialLibrary, &StyleMapping};

bool Start() {
    WinSetMessageBoxHandler([](const WinMessageBoxRequest& request) { return WinDefaultButton(request.type); });
    return WinAttachModule(GetModuleHandleW(L"TNData.dll"));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool started = Start();
    if (!started)
        std::abort();
    if (size < 2)
        return 0;
    Input in;
    in.text = std::string_view(reinterpret_cast<const char*>(data) + 2, size - 2);
    in.version = data[1] % 24;
    if (!JPxXmlElement::Parse(in.text, in.element).IsOk())
        return 0;
    kReaders[data[0] % kReaders.size()](in);
    return 0;
}
