// Opens a stored document as a host does right after it starts: attaches the library, registers the host's
// classes and loads the file named on the command line, then prints what the document holds
// (`WholeDocument::Summary`). The exit status is 0 when it loaded; else the error goes to standard error.
#include "examples/HostNodes.h"
#include "pke/Database.h"
#include "pke/Persist.h"
#include "tndata/persistence/WholeDocument.h"
#include "win/MessageBox.h"
#include "win/Module.h"

#include <cstdio>
#include <filesystem>
#include <memory>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: tndata_open_document <file>\n");
        return 2;
    }
    WinSetMessageBoxHandler([](const WinMessageBoxRequest& request) { return WinDefaultButton(request.type); });
    if (!WinAttachModule(GetModuleHandleW(L"TNData.dll"))) {
        std::fprintf(stderr, "the library did not start\n");
        return 1;
    }
    ExRegisterMetaTypes();
    WBxResult result;
    const std::unique_ptr<PKeDatabase> document = PKe::LoadDatabaseFile(std::filesystem::path(argv[1]), &result);
    if (!document) {
        std::fprintf(stderr, "%s\n", result.Describe().ToUtf8().c_str());
        return 1;
    }
    WholeDocument::GiveSetsAgain(*document->GetSegment());
    std::fputs(WholeDocument::Summary(*document->GetSegment()).c_str(), stdout);
    return 0;
}
