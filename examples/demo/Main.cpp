// The sample host's demo: starts the library, builds a small assembly from shared parts and a dimensioned
// sketch, draws both to PNG files, picks by point and by area, saves the document, loads it again and
// checks that it draws, picks and exports the same, there and in a new process of its own, which opens the
// saved file as a host that has just started. Usage: tnd_demo [folder] (default build/demo).

#include "appearance/preferences/ColorSchemePreferences.h"
#include "appearance/preferences/DisplayPreferences.h"
#include "appearance/preferences/TirvanPreferences.h"
#include "displaylist/items/Text.h"
#include "displaylist/nodes/DisplayListNode.h"
#include "examples/HostNodes.h"
#include "examples/demo/Assembly.h"
#include "examples/demo/Decal.h"
#include "examples/demo/Materials.h"
#include "examples/demo/Parts.h"
#include "examples/demo/Sketch.h"
#include "examples/demo/View.h"
#include "pke/Database.h"
#include "pke/Persist.h"
#include "qg/gl/Png.h"
#include "scene/nodes/InstanceNode.h"
#include "wbx/Host.h"
#include "wbx/Registry.h"
#include "wbx/SettingsStore.h"
#include "win/Module.h"
#include "xmlexport/XMLContext.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>

namespace fs = std::filesystem;

namespace {

constexpr int kWidth = 960, kHeight = 720;
const QGxColor kShopFloor{0.86f, 0.88f, 0.91f, 1.0f};
const QGxColor kPaper{0.99f, 0.99f, 0.97f, 1.0f};
const QGxColor kPointPicked{0.98f, 0.86f, 0.10f, 1.0f};
const QGxColor kAreaPicked{0.30f, 0.62f, 0.98f, 1.0f};
/// The graded background of the 3D views, from the top of the picture down.
const QGxColor kSkyTop{0.97f, 0.98f, 0.99f, 1.0f};
const QGxColor kSkyBottom{0.72f, 0.77f, 0.84f, 1.0f};
/// The cut faces of the section.
const QGxMaterial kCapMaterial = DemoParts::Metal({0.80f, 0.22f, 0.18f, 1.0f}, 0.2f, 20.0f);
/// The assembly is seen from the front left, a little from above.
const BqGeVector3d kFrontLeft{-0.9, -1.35, 0.85};
/// The shop floor's stations, in rows and columns; the view takes in the front corner of the floor.
constexpr int kFloorRows = 16, kFloorColumns = 24, kFloorRowsFramed = 5, kFloorColumnsFramed = 5;
/// The station the floor's pick aims at.
constexpr int kAimRow = 2, kAimColumn = 3;
/// How often each pick is repeated for its timing.
constexpr int kTimedPicks = 5;

std::string Utf8(const WBxString16& s) { return s.ToUtf8(); }
std::string Utf8(const fs::path& p) { return p.string(); }

[[noreturn]] void Fail(const std::string& why) {
    std::fprintf(stderr, "tnd_demo: %s\n", why.c_str());
    std::exit(1);
}

/// What a document looks like: its pictures and its XML export.
struct Snapshot {
    QGxPixels assembly, section, sketch;
    std::string xml;
};

/// The scenes' XML in the stable order: the assembly's structure, each shared part once, and the sketch.
std::string ExportXml(DemoView& view, ExRootNode* assembly, ExRootNode* sketch) {
    TNxXMLContext context(view.Graphics());
    context.sortDisplayLists(true);
    assembly->AddToXML(&context);
    for (TNxDisplayListNode* part : DemoAssembly::Parts(assembly))
        part->AddToXML(&context);
    sketch->AddToXML(&context);
    return context.RootXmlElement().ToXml(true);
}

void WriteFile(const fs::path& path, const std::string& text) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file || std::fwrite(text.data(), 1, text.size(), file) != text.size() || std::fclose(file) != 0)
        Fail("cannot write " + Utf8(path));
}

void WritePng(const QGxPixels& picture, const fs::path& path) {
    if (WBxResult written = QGxWritePng(picture, WBxString16::FromUtf8(path.string())); !written.IsOk())
        Fail("cannot write " + Utf8(path) + ": " + Utf8(written.Describe()));
}

/// Draws both scenes, writes the pictures and the export under `folder` with `suffix`, and keeps them.
Snapshot Show(DemoView& assemblyView, DemoView& sketchView, ExRootNode* assembly, ExRootNode* sketch,
              const fs::path& folder, const std::string& suffix) {
    Snapshot shot;
    if (WBxResult drawn = assemblyView.Draw(assembly, kShopFloor, shot.assembly); !drawn.IsOk())
        Fail("the assembly could not be drawn: " + Utf8(drawn.Describe()));
    // The section keeps the back half: the plane runs along the shaft, its normal pointing away from the eye.
    if (WBxResult drawn =
            assemblyView.DrawSection(assembly, kShopFloor, BqGePlane({0, 0, 0}, {0, 1, 0}), kCapMaterial, shot.section);
        !drawn.IsOk())
        Fail("the section could not be drawn: " + Utf8(drawn.Describe()));
    if (WBxResult drawn = sketchView.Draw(sketch, kPaper, shot.sketch); !drawn.IsOk())
        Fail("the sketch could not be drawn: " + Utf8(drawn.Describe()));
    WritePng(shot.assembly, folder / ("assembly" + suffix + ".png"));
    WritePng(shot.section, folder / ("section" + suffix + ".png"));
    WritePng(shot.sketch, folder / ("sketch" + suffix + ".png"));
    shot.xml = ExportXml(assemblyView, assembly, sketch);
    WriteFile(folder / ("assembly" + suffix + ".xml"), shot.xml);
    return shot;
}

/// "bolt, occurrence assembly / bracket unit 2 / bolt 3".
std::string Describe(const DemoHit& hit) {
    const std::int32_t part = DemoAssembly::PartOf(hit.path.Top().GetTarget());
    return Utf8(WBxString16(DemoAssembly::PartName(part))) + ", occurrence " + Utf8(DemoAssembly::Describe(hit.path));
}

/// A point pick at the picture position of `aim`: what it hit first, then what lies behind along the ray.
std::vector<std::string> PointPick(DemoView& view, ExRootNode* root, const BqGePoint3d& aim, const char* what,
                                   bool print) {
    const BqGePoint3d pixel = view.PixelOf(aim);
    const int x = static_cast<int>(pixel.x), y = static_cast<int>(pixel.y);
    std::vector<std::string> found;
    for (const DemoHit& hit : view.PickAt(root, x, y))
        if (std::find(found.begin(), found.end(), Describe(hit)) == found.end())
            found.push_back(Describe(hit));
    if (!print)
        return found;
    std::printf("  point pick at pixel (%d, %d), aimed at %s:\n", x, y, what);
    for (std::size_t i = 0; i < found.size(); ++i)
        std::printf("    %s %s\n", i == 0 ? "hit   " : "behind", found[i].c_str());
    if (found.empty())
        std::printf("    nothing\n");
    return found;
}

/// The rectangle of the picture that holds a world box.
CRect PictureRect(const DemoView& view, const BBox& box) {
    double l = kWidth, t = kHeight, r = 0, b = 0;
    for (int i = 0; i < 8; ++i) {
        const BqGePoint3d c(i & 1 ? box.Max().x : box.Min().x, i & 2 ? box.Max().y : box.Min().y,
                            i & 4 ? box.Max().z : box.Min().z);
        const BqGePoint3d p = view.PixelOf(c);
        l = std::min(l, p.x), r = std::max(r, p.x), t = std::min(t, p.y), b = std::max(b, p.y);
    }
    return CRect(static_cast<int>(l), static_cast<int>(t), static_cast<int>(r) + 1, static_cast<int>(b) + 1);
}

/// Round bracket unit 1, as built.
BBox UnitOneBox() { return BBox({-80.0 - 25.0, -32.0, 12.0}, {-80.0 + 25.0, 32.0, 12.0 + 80.0}); }

/// An area pick over the picture rectangle that holds the world box: the distinct occurrences it reached.
std::set<std::string> AreaPick(DemoView& view, ExRootNode* root, const BBox& box, const char* what, bool print) {
    const CRect rect = PictureRect(view, box);
    std::set<std::string> found;
    for (const DemoHit& hit : view.PickArea(root, rect))
        found.insert(Describe(hit));
    if (!print)
        return found;
    std::printf("  area pick over pixels (%d, %d) to (%d, %d), round %s, reached %zu occurrences:\n", rect.left,
                rect.top, rect.right, rect.bottom, what, found.size());
    for (const std::string& hit : found)
        std::printf("    %s\n", hit.c_str());
    return found;
}

/// A point pick on the sketch at the middle of the overall width's figure: the items it reached.
std::vector<std::string> SketchPick(DemoView& view, ExRootNode* sketch, bool print) {
    const BqGePoint3d pixel = view.PixelOf(DemoSketch::WidthFigureCentre());
    const int x = static_cast<int>(pixel.x), y = static_cast<int>(pixel.y);
    std::vector<std::string> found;
    for (const DemoHit& hit : view.PickAt(sketch, x, y)) {
        if (const auto* text = dynamic_cast<const TNxDisplayListText*>(hit.item))
            found.push_back("the figure \"" + Utf8(text->GetString()) + "\"");
        else
            found.push_back(Utf8(GetRuntimeTypeName(hit.item)));
    }
    if (print) {
        std::printf("  point pick on the sketch at pixel (%d, %d), aimed at the overall width:\n", x, y);
        for (const std::string& hit : found)
            std::printf("    hit    %s\n", hit.c_str());
    }
    return found;
}

/// What the picks found, to be found again after the reload.
struct PickRecord {
    std::vector<std::string> bolt, pulley, sketch;
    std::set<std::string> unit;
    bool operator==(const PickRecord&) const = default;
};

PickRecord Picks(DemoView& view, ExRootNode* root, DemoView& sketchView, ExRootNode* sketch, bool print) {
    PickRecord record;
    record.bolt =
        PointPick(view, root, DemoAssembly::BoltHeadCentre(2, 3), "the head of bolt 3 of bracket unit 2", print);
    record.pulley = PointPick(view, root, {0.0, 0.0, 12.0 + 60.0 + 40.0}, "the pulley's rim", print);
    record.unit = AreaPick(view, root, UnitOneBox(), "bracket unit 1", print);
    record.sketch = SketchPick(sketchView, sketch, print);
    return record;
}

std::size_t DifferentPixels(const QGxPixels& a, const QGxPixels& b) {
    if (a.m_width != b.m_width || a.m_height != b.m_height || a.m_rgba.size() != b.m_rgba.size())
        return a.m_rgba.size() / 4 + 1;
    std::size_t count = 0;
    for (std::size_t i = 0; i < a.m_rgba.size(); i += 4)
        for (std::size_t c = 0; c < 4; ++c)
            if (a.m_rgba[i + c] != b.m_rgba[i + c]) {
                ++count;
                break;
            }
    return count;
}

/// Draws the assembly with what the picks reached in colour: the bolt the point pick hit, and the
/// occurrences of bracket unit 1 that the area pick reached (those of unit 2, the same parts, stay as
/// they are).
void ShowPicks(DemoView& view, ExRootNode* root, const fs::path& folder) {
    std::vector<DemoView::Highlight> shown;
    const BqGePoint3d bolt = view.PixelOf(DemoAssembly::BoltHeadCentre(2, 3));
    const std::vector<DemoHit> pointHits = view.PickAt(root, static_cast<int>(bolt.x), static_cast<int>(bolt.y));
    if (!pointHits.empty())
        shown.push_back({pointHits.front().path, kPointPicked});
    const BBox unit = UnitOneBox();
    for (const DemoHit& hit : view.PickArea(root, PictureRect(view, unit)))
        if (Utf8(DemoAssembly::Describe(hit.path)).rfind("assembly / bracket unit 1 /", 0) == 0)
            shown.push_back({hit.path, kAreaPicked});
    QGxPixels picture;
    if (WBxResult drawn = view.DrawHighlighted(root, kShopFloor, shown, &DemoParts::IsFaces, picture); !drawn.IsOk())
        Fail("the picks could not be shown: " + Utf8(drawn.Describe()));
    WritePng(picture, folder / "assembly-picked.png");
}

/// The floor's view: the front corner framed, the rest of the floor reaching away behind it.
void FrameFloor(DemoView& view) {
    view.Frame(DemoAssembly::FloorBox(kFloorRowsFramed, kFloorColumnsFramed), {-1.0, -1.1, 0.75}, {0, 0, 1}, true);
    view.ReachTo(DemoAssembly::FloorBox(kFloorRows, kFloorColumns));
    DemoDecorations decorations;
    decorations.graded = true;
    decorations.top = kSkyTop;
    decorations.bottom = kSkyBottom;
    decorations.ground = DemoAssembly::FloorBox(kFloorRows, kFloorColumns);
    decorations.minorCell = 50.0;
    decorations.majorCells = 6;
    decorations.indicator = true;
    view.Decorate(decorations);
}

/// The top of the pulley's rim at the aimed station.
BqGePoint3d FloorAim() {
    return DemoAssembly::StationPlacement(kAimRow, kAimColumn) * BqGePoint3d(0.0, 0.0, 12.0 + 60.0 + 40.0);
}

/// The first hits of a pick, described; `seconds` gets the mean time of one pick.
template <class PickFn> std::vector<std::string> TimedPick(PickFn pick, double* seconds) {
    std::vector<DemoHit> hits;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kTimedPicks; ++i)
        hits = pick();
    *seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / kTimedPicks;
    std::vector<std::string> found;
    for (const DemoHit& hit : hits)
        if (std::find(found.begin(), found.end(), Describe(hit)) == found.end())
            found.push_back(Describe(hit));
    return found;
}

std::string Joined(const std::vector<std::string>& texts) {
    std::string all = texts.empty() ? "nothing" : "";
    for (const std::string& text : texts)
        all += (all.empty() ? "" : "; ") + text;
    return all;
}

/// What the floor showed and picked, to be found again after the reload.
struct FloorRecord {
    QGxPixels picture;
    std::vector<std::string> picked;
};

/// Picks the aimed station's pulley through the compiled tree (and, for the timing, through the graph), and
/// draws the floor through the compiled tree with the picked station in blue and the picked part in yellow.
FloorRecord ShowFloor(DemoView& view, ExRootNode* floor, const fs::path& folder, const std::string& suffix,
                      bool print) {
    FloorRecord record;
    const BqGePoint3d pixel = view.PixelOf(FloorAim());
    const int x = static_cast<int>(pixel.x), y = static_cast<int>(pixel.y);
    view.CompiledTree(floor); // compiled before the timing: a host compiles once and picks often
    double treeSeconds = 0.0, graphSeconds = 0.0;
    std::vector<DemoHit> hits;
    record.picked = TimedPick(
        [&] {
            hits = view.PickCompiledAt(floor, x, y);
            return hits;
        },
        &treeSeconds);
    const std::vector<std::string> graphPicked = TimedPick([&] { return view.PickAt(floor, x, y); }, &graphSeconds);
    if (record.picked.empty() || record.picked != graphPicked)
        Fail("the pick through the compiled tree found " + Joined(record.picked) + ", the pick through the graph " +
             Joined(graphPicked));

    std::vector<DemoView::Highlight> shown;
    TNxScenePath station = hits.front().path;
    while (station.Size() > 2)
        station.Pop();
    shown.push_back({station, kAreaPicked});
    shown.push_back({hits.front().path, kPointPicked});
    std::size_t inView = 0;
    if (WBxResult drawn = view.DrawCompiled(floor, kShopFloor, shown, &DemoParts::IsFaces, record.picture, &inView);
        !drawn.IsOk())
        Fail("the shop floor could not be drawn through its compiled tree: " + Utf8(drawn.Describe()));
    WritePng(record.picture, folder / ("floor" + suffix + ".png"));
    if (print) {
        std::printf("  point pick at pixel (%d, %d), aimed at the pulley of the station in row %d, column %d:\n", x, y,
                    kAimRow + 1, kAimColumn + 1);
        for (std::size_t i = 0; i < record.picked.size(); ++i)
            std::printf("    %s %s\n", i == 0 ? "hit   " : "behind", record.picked[i].c_str());
        std::printf("  the pick took %.3f ms through the compiled tree and %.3f ms through the graph (%.0f times "
                    "as long)\n",
                    treeSeconds * 1e3, graphSeconds * 1e3, graphSeconds / std::max(treeSeconds, 1e-9));
        std::printf("  the walk of the view volume met %zu of the floor's occurrences; floor.png shows them, the "
                    "picked station\n  in blue and its pulley in yellow\n",
                    inView);
    }
    return record;
}

/// What an installer does before a user's first run: writes the default display, colour-scheme and
/// navigation preferences. Settings that are there already are left alone.
bool InstallSettings() {
    HKEY preferences = nullptr;
    if (!WBxUtil::GetSystemPreferencesKey(HKEY_CURRENT_USER, &preferences).IsOk())
        return false;
    HKEY display = nullptr;
    const bool installed = WBxPref_Reg::OpenKey(preferences, L"Display", &display).IsOk();
    if (installed)
        WBxPref_Reg::CloseKey(display);
    bool ok = true;
    if (!installed) {
        WBxRegister::SetRun(WBxRegister::ERun::kReregister);
        ok = DllRegisterServer() == S_OK &&
             FWxColorSchemePreferences::GetColorSchemePreferences()->Write(preferences).IsOk() &&
             TNxTirvanPreferences::GetTirvanPreferences()->Write(preferences).IsOk();
        WBxRegister::SetRun(WBxRegister::ERun::kNormal);
    }
    WBxPref_Reg::CloseKey(preferences);
    return ok;
}

void Frame(DemoView& assemblyView, DemoView& sketchView, ExRootNode* assembly, ExRootNode* sketch) {
    const BBox box = assemblyView.BoundsOf(assembly);
    assemblyView.Frame(box, kFrontLeft, {0, 0, 1}, true);
    DemoDecorations decorations;
    decorations.graded = true;
    decorations.top = kSkyTop;
    decorations.bottom = kSkyBottom;
    decorations.ground = box;
    decorations.indicator = true;
    assemblyView.Decorate(decorations);
    sketchView.Frame(sketchView.BoundsOf(sketch), {0, 0, 1}, {0, 1, 0}, false);
}

/// The three views of a document.
struct Views {
    DemoView assembly{kWidth, kHeight}, sketch{kWidth, kHeight}, floor{kWidth, kHeight};
    bool IsReady() const { return assembly.IsReady() && sketch.IsReady() && floor.IsReady(); }
};

/// What the demo compares between the document it built and the same document opened again.
struct Record {
    Snapshot shot;
    PickRecord picks;
    FloorRecord floor;
};

/// Opens the saved document as a host does (parts shown as they were, the decal's painter given again) and
/// looks at it as the first run did, writing the pictures with `suffix`. `document` keeps it open.
Record OpenAndLook(const fs::path& stored, Views& views, const fs::path& folder, const std::string& suffix,
                   std::unique_ptr<PKeDatabase>& document) {
    WBxResult loadResult;
    document = PKe::LoadDatabaseFile(stored, &loadResult);
    if (!document)
        Fail("the saved document could not be loaded: " + Utf8(loadResult.Describe()));
    ExRootNode* assembly = DemoAssembly::RootOf(*document, kDemoAssemblyRoot);
    ExRootNode* sketch = DemoAssembly::RootOf(*document, kDemoSketchRoot);
    ExRootNode* floor = DemoAssembly::RootOf(*document, kDemoFloorRoot);
    if (!assembly || !sketch || !floor)
        Fail("the loaded document has lost its scenes");
    for (TNxDisplayListNode* part : DemoAssembly::Parts(assembly)) {
        DemoParts::ShowSilhouettes(part);
        DemoDecal::Reattach(part);
    }
    views.assembly.AttachSelectors(assembly);
    views.sketch.AttachSelectors(sketch);
    Frame(views.assembly, views.sketch, assembly, sketch);
    Record record;
    record.shot = Show(views.assembly, views.sketch, assembly, sketch, folder, suffix);
    record.picks = Picks(views.assembly, assembly, views.sketch, sketch, false);
    FrameFloor(views.floor);
    record.floor = ShowFloor(views.floor, floor, folder, suffix, false);
    return record;
}

/// 64-bit FNV-1a of the bytes.
std::uint64_t Hash(const void* data, std::size_t size) {
    std::uint64_t h = 14695981039346656037ull;
    for (std::size_t i = 0; i < size; ++i)
        h = (h ^ static_cast<const unsigned char*>(data)[i]) * 1099511628211ull;
    return h;
}

/// A record as lines of text that two processes can compare: the pictures and the export by their hashes,
/// the picks as found.
std::string Describe(const Record& record) {
    std::string text;
    auto picture = [&](const char* name, const QGxPixels& pixels) {
        text += std::string(name) + " " + std::to_string(pixels.m_width) + "x" + std::to_string(pixels.m_height) + " " +
                std::to_string(Hash(pixels.m_rgba.data(), pixels.m_rgba.size())) + "\n";
    };
    picture("assembly picture", record.shot.assembly);
    picture("section picture", record.shot.section);
    picture("sketch picture", record.shot.sketch);
    picture("floor picture", record.floor.picture);
    text += "export " + std::to_string(record.shot.xml.size()) + " bytes " +
            std::to_string(Hash(record.shot.xml.data(), record.shot.xml.size())) + "\n";
    text += "bolt pick: " + Joined(record.picks.bolt) + "\n";
    text += "pulley pick: " + Joined(record.picks.pulley) + "\n";
    text += "unit pick: " + Joined(std::vector<std::string>(record.picks.unit.begin(), record.picks.unit.end())) + "\n";
    text += "sketch pick: " + Joined(record.picks.sketch) + "\n";
    text += "floor pick: " + Joined(record.floor.picked) + "\n";
    return text;
}

/// Runs this program again on `folder` to open the saved document as a new process, and answers what it saw.
std::string OpenInNewProcess(const fs::path& folder) {
    std::error_code error;
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    if (error)
        Fail("cannot find the demo's own program");
    const std::string command = "'" + Utf8(self) + "' --reopen '" + Utf8(folder) + "'";
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        Fail("cannot start a new process");
    std::string seen;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        seen.append(buffer, n);
    if (::pclose(pipe) != 0)
        Fail("the new process could not open the saved document");
    return seen;
}

/// The first line in which two descriptions differ.
std::string FirstDifference(const std::string& a, const std::string& b) {
    std::size_t at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at])
        ++at;
    const std::size_t start = a.rfind('\n', at == 0 ? 0 : at - 1);
    const std::size_t from = start == std::string::npos ? 0 : start + 1;
    return "\"" + a.substr(from, a.find('\n', from) - from) + "\" against \"" +
           b.substr(from, b.find('\n', from) - from) + "\"";
}

/// Starts the library as a host that links it does, then makes the host's classes known.
void StartLibrary() {
    if (!WinAttachModule(GetModuleHandleW(L"TNData.dll")))
        Fail("the library did not start");
    if (!InstallSettings())
        Fail("the default settings could not be written");
    ExRegisterMetaTypes();
    DemoSketch::RegisterTextStyle();
}

} // namespace

int main(int argc, char** argv) {
    // "--reopen folder" is the new process of the reload check: it opens the saved document and prints what
    // it saw.
    const bool reopen = argc == 3 && std::string(argv[1]) == "--reopen";
    if (argc > 2 && !reopen)
        Fail("usage: tnd_demo [folder]");
    const fs::path given = reopen ? fs::path(argv[2]) : argc > 1 ? fs::path(argv[1]) : fs::path("build") / "demo";
    const fs::path folder = fs::absolute(given);
    std::error_code error;
    fs::create_directories(folder, error);
    if (!fs::is_directory(folder))
        Fail("cannot make the folder " + Utf8(folder));
    // The demo keeps the library's settings beside its files, never in the user's own.
    if (!std::getenv("TND_CONFIG_HOME")) {
        setenv("TND_CONFIG_HOME", (folder / "settings").c_str(), 1);
        // The library opened the settings as it loaded, before this could name a folder: it reads these.
        const std::string file = WBxSettingsStore::DefaultFolder() + "/" + WBxSettingsStore::kFileName;
        if (WBxResult used = WBxSettingsStore::Get().UseFile(file); !used.IsOk())
            Fail("the demo's settings could not be read: " + Utf8(used.Describe()));
    }
    StartLibrary();
    Views views;
    if (!views.IsReady())
        Fail("no OpenGL draw target: EGL and an OpenGL driver (Mesa will do) are needed");
    DemoView &assemblyView = views.assembly, &sketchView = views.sketch, &floorView = views.floor;
    const fs::path stored = folder / "assembly.tnd";
    if (reopen) {
        std::unique_ptr<PKeDatabase> document;
        std::fputs(Describe(OpenAndLook(stored, views, folder, "-reopened", document)).c_str(), stdout);
        return 0;
    }

    auto document = std::make_unique<PKeDatabase>(L"assembly");
    ExRootNode* assembly = DemoAssembly::Build(*document);
    if (!DemoMaterials::Assign(*document, assembly, folder))
        Fail("the parts' rendering styles could not be made");
    ExRootNode* sketch = DemoSketch::Build(*document);
    ExRootNode* floor = DemoAssembly::BuildFloor(*document, assembly, kFloorRows, kFloorColumns);
    assemblyView.AttachSelectors(assembly);
    sketchView.AttachSelectors(sketch);
    std::printf("Built the assembly: %zu shared parts, %zu part occurrences, and a dimensioned sketch.\n",
                DemoAssembly::Parts(assembly).size(), DemoAssembly::CountOccurrences(assembly));
    std::printf("Built the shop floor: %d stations of the assembly, %zu part occurrences.\n",
                kFloorRows * kFloorColumns, DemoAssembly::CountOccurrences(floor));
    std::printf("Gave the parts rendering styles: brushed steel for the plate, brackets in a lacquer\n"
                "migrated from a legacy style element, and metals for the rest.\n");

    Frame(assemblyView, sketchView, assembly, sketch);
    const Snapshot before = Show(assemblyView, sketchView, assembly, sketch, folder, "");
    std::printf("Drew assembly.png, section.png (cut along the shaft, the cut faces capped and outlined) and "
                "sketch.png.\n");
    std::printf("Picks:\n");
    const PickRecord picked = Picks(assemblyView, assembly, sketchView, sketch, true);
    if (picked.bolt.empty() || picked.bolt.front() != "bolt, occurrence assembly / bracket unit 2 / bolt 3")
        Fail("the point pick did not hit the bolt it was aimed at");
    if (picked.pulley.empty() || picked.pulley.front() != "pulley, occurrence assembly / pulley")
        Fail("the point pick did not hit the pulley");
    if (!picked.unit.count("bracket, occurrence assembly / bracket unit 1 / bracket") ||
        picked.unit.count("bracket, occurrence assembly / bracket unit 2 / bracket"))
        Fail("the area pick did not reach bracket unit 1 alone");
    if (picked.sketch != std::vector<std::string>{"the figure \"64\""})
        Fail("the pick on the sketch did not hit the figure alone");

    ShowPicks(assemblyView, assembly, folder);
    std::printf("  assembly-picked.png shows the bolt the point pick hit in yellow, and in blue what the area pick\n"
                "  reached of bracket unit 1 (not of unit 2, although its parts are the same)\n");

    std::printf("The shop floor, drawn and picked through its compiled occurrence tree:\n");
    FrameFloor(floorView);
    const FloorRecord floorBefore = ShowFloor(floorView, floor, folder, "", true);

    if (WBxResult saved = PKe::SaveDatabaseFile(*document, stored); !saved.IsOk())
        Fail("the document could not be saved: " + Utf8(saved.Describe()));
    document.reset(); // the reload stands on the file alone
    const Record first{before, picked, floorBefore};
    const Record after = OpenAndLook(stored, views, folder, "-reloaded", document);
    std::printf("Saved %s and loaded it again:\n", Utf8(stored.filename()).c_str());
    const std::size_t assemblyDiff = DifferentPixels(before.assembly, after.shot.assembly);
    const std::size_t sectionDiff = DifferentPixels(before.section, after.shot.section);
    const std::size_t sketchDiff = DifferentPixels(before.sketch, after.shot.sketch);
    if (assemblyDiff || sectionDiff || sketchDiff)
        Fail("the reloaded document draws differently: " + std::to_string(assemblyDiff) + " pixels of the assembly, " +
             std::to_string(sectionDiff) + " of the section and " + std::to_string(sketchDiff) +
             " of the sketch differ");
    if (before.xml != after.shot.xml)
        Fail("the reloaded document exports different XML (compare assembly.xml with assembly-reloaded.xml)");
    std::printf("  the pictures are the same, pixel for pixel, and so is the XML export (%zu bytes)\n",
                after.shot.xml.size());
    if (!(after.picks == picked))
        Fail("the reloaded document picks differently");
    if (const std::size_t floorDiff = DifferentPixels(floorBefore.picture, after.floor.picture))
        Fail("the reloaded shop floor draws differently: " + std::to_string(floorDiff) + " pixels differ");
    if (after.floor.picked != floorBefore.picked)
        Fail("the reloaded shop floor picks differently");
    std::printf("  the picks find the same occurrences, and the shop floor draws and picks the same through its "
                "new tree\n");
    document.reset();

    // A host that has just started, which has made none of the document's classes yet, opens the file too.
    const std::string expected = Describe(first), seen = OpenInNewProcess(folder);
    if (seen != expected)
        Fail("the document opened in a new process looks different: " + FirstDifference(seen, expected) +
             " (the new process wrote its pictures with the suffix -reopened)");
    std::printf("  a new process opens it and draws, picks and exports the same\n");

    std::printf("Files in %s:\n", Utf8(folder).c_str());
    for (const char* name :
         {"assembly.png", "assembly-picked.png", "section.png", "sketch.png", "floor.png", "assembly.xml",
          "assembly.tnd", "brushed-steel.png", "assembly-reloaded.png", "section-reloaded.png", "sketch-reloaded.png",
          "floor-reloaded.png", "assembly-reloaded.xml", "assembly-reopened.png", "section-reopened.png",
          "sketch-reopened.png", "floor-reopened.png", "assembly-reopened.xml"})
        std::printf("  %s\n", Utf8(folder / name).c_str());
    return 0;
}
