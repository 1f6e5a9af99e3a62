// The whole document changed as a damaged or hostile file would be, where a load trusts the file most: every
// stored reference made to name each other object in turn, and every 32-bit word set to the values that
// counts, sizes and indices go wrong with. Each load ends in a loaded document or an error; a failed one leaves
// the process holding what it held before, and a loaded one can be walked, exported and closed.
//
// By default every third reference and every ninth word are changed, which keeps the sanitizer run of the
// tests short; TND_HOSTILE_DOCUMENTS=all runs every case (`./dev hostile`). TND_HOSTILE_SLICE=i/k keeps, of
// the cases chosen, every k-th from the i-th, so that k processes share a run.

#include "examples/HostNodes.h"
#include "graphics/GraphicsContext.h"
#include "pke/Database.h"
#include "pke/Persist.h"
#include "qg/DrawTarget.h"
#include "scene/traversal/Visitor.h"
#include "support/pke/RawStream.h"
#include "tndata/persistence/WholeDocument.h"
#include "win/Module.h"
#include "xmlexport/XMLContext.h"

#include <gtest/gtest.h>

#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

/// A host's documents take part in its undo and redo.
constexpr std::uint32_t kDocument = PKeSegment::kTerminators | PKeSegment::kTransacted;
constexpr std::size_t kObjectCountAt = 8, kTrailerBytes = 8;
/// Failures described in full; the rest are counted.
constexpr int kFailuresShown = 20;

struct Stored {
    Bytes bytes;
    std::vector<std::size_t> references; ///< offsets of the stored object indices
    std::uint32_t objects = 0;
};

std::uint32_t Word(const Bytes& bytes, std::size_t at) {
    std::uint32_t v = 0;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
}

/// The objects alive outside the document being loaded: the process's transient segments.
std::size_t TransientObjects() {
    return PKe::TransientSegment(0)->ObjectCount() + PKe::TransientSegment(1)->ObjectCount();
}

/// Which cases run: one in `share` by default or all of them, and of those this process's slice.
struct Selection {
    bool all = false;
    std::size_t slice = 0, slices = 1;

    static const Selection& Get() {
        static const Selection selection = [] {
            Selection s;
            const char* all = std::getenv("TND_HOSTILE_DOCUMENTS");
            s.all = all && std::string(all) == "all";
            if (const char* slice = std::getenv("TND_HOSTILE_SLICE")) {
                const std::string text(slice);
                const std::size_t bar = text.find('/');
                std::size_t i = 0, k = 0;
                const bool read = bar != std::string::npos &&
                                  std::from_chars(text.data(), text.data() + bar, i).ptr == text.data() + bar &&
                                  std::from_chars(text.data() + bar + 1, text.data() + text.size(), k).ptr ==
                                      text.data() + text.size();
                EXPECT_TRUE(read && k > 0 && i < k) << "TND_HOSTILE_SLICE is i/k with i < k: " << text;
                if (read && k > 0 && i < k) {
                    s.slice = i;
                    s.slices = k;
                }
            }
            return s;
        }();
        return selection;
    }
};

/// Whether case `n` of those taken one in `share` by default runs.
bool Runs(std::size_t n, std::size_t share) {
    const Selection& s = Selection::Get();
    if (!s.all && n % share != 0)
        return false;
    return (s.all ? n : n / share) % s.slices == s.slice;
}

class HostileDocument : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(WinAttachModule(GetModuleHandleW(L"TNData.dll")));
        ExRegisterMetaTypes();
    }

    static const Stored& Whole() {
        static const Stored stored = [] {
            Stored s;
            PKeDatabase source(L"hostile-source", kDocument);
            WholeDocument::Build(source.GetSegment());
            EXPECT_TRUE(PKe::SaveSegment(*source.GetSegment(), s.bytes, s.references).IsOk());
            s.objects = Word(s.bytes, kObjectCountAt);
            return s;
        }();
        return stored;
    }

    /// Loads `bytes` (checksum repaired) into a new document and uses what loaded.
    void LoadsOrFailsCleanly(Bytes& bytes, const std::string& what) {
        RawStream::RepairChecksum(bytes);
        const std::size_t transient = TransientObjects();
        {
            PKeDatabase into(L"hostile", kDocument);
            const WBxResult read = PKe::LoadSegment(bytes, *into.GetSegment());
            if (read.IsOk()) {
                ++m_loaded;
                Use(*into.GetSegment());
            } else {
                ++m_failed;
                const std::size_t left = into.GetSegment()->ObjectCount() + into.GetTransientSegment()->ObjectCount();
                if (!read.IsError() || left != 0 || TransientObjects() != transient)
                    Report(
                        what + ": a failed load (" + read.Describe().ToUtf8() + ") left " + std::to_string(left) +
                        " objects in the document and " +
                        std::to_string(static_cast<long long>(TransientObjects()) - static_cast<long long>(transient)) +
                        " more in transient memory");
            }
        }
        if (TransientObjects() != transient)
            Report(what + ": closing the document left " + std::to_string(TransientObjects() - transient) +
                   " objects in transient memory");
    }

    /// A host's first steps with an opened document: bound, export and close it.
    void Use(PKeSegment& segment) {
        TNxGraphicsContext graphics;
        graphics.GetDrawTargetStack().Push(new QGxDrawTarget(), true);
        TNxXMLContext xml(&graphics);
        for (ExRootNode* root : ObjectsOf<ExRootNode>(segment)) {
            TNxBoundsVisitor bounds(&graphics);
            root->Accept(&bounds);
            root->AddToXML(&xml);
        }
    }

    void Report(const std::string& failure) {
        if (++m_faults <= kFailuresShown)
            ADD_FAILURE() << failure;
    }

    void TearDown() override {
        EXPECT_EQ(m_faults, 0) << m_faults << " faulty loads";
        std::printf("%d loads, %d failed cleanly, in %.1f s\n", m_loaded + m_failed, m_failed,
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count());
    }

    int m_loaded = 0, m_failed = 0, m_faults = 0;
    const std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
};

TEST_F(HostileDocument, EveryStoredReferenceNamingAnyOtherObjectLoadsOrFailsCleanly) {
    const Stored& whole = Whole();
    ASSERT_GT(whole.references.size(), 100u);
    for (std::size_t field = 0; field < whole.references.size(); ++field) {
        if (!Runs(field, 3))
            continue;
        const std::size_t at = whole.references[field];
        const std::uint32_t stored = Word(whole.bytes, at);
        // Every object index, null and one past the last.
        for (std::uint32_t index = 0; index <= whole.objects + 1; ++index) {
            if (index == stored)
                continue;
            Bytes bytes = whole.bytes;
            std::memcpy(bytes.data() + at, &index, 4);
            LoadsOrFailsCleanly(bytes, "the reference at byte " + std::to_string(at) + " (object " +
                                           std::to_string(stored) + ") naming object " + std::to_string(index));
        }
    }
}

TEST_F(HostileDocument, EveryWordSetToAnEdgeValueLoadsOrFailsCleanly) {
    const Stored& whole = Whole();
    const std::size_t end = whole.bytes.size() - kTrailerBytes;
    for (std::size_t at = 0; at + 4 <= end; ++at) {
        if (!Runs(at, 9))
            continue;
        const std::uint32_t stored = Word(whole.bytes, at);
        for (const std::uint32_t value : {0u, 1u, 0x7FFFFFFFu, 0xFFFFFFFFu, 0x00100000u, stored + 1u, stored - 1u}) {
            if (value == stored)
                continue;
            Bytes bytes = whole.bytes;
            std::memcpy(bytes.data() + at, &value, 4);
            LoadsOrFailsCleanly(bytes, "the word at byte " + std::to_string(at) + " (" + std::to_string(stored) +
                                           ") set to " + std::to_string(value));
        }
    }
}

} // namespace
