// Loads arbitrary bytes as a database stream. The checksum is appended here, so the fuzzer explores
// the records rather than the hash. An input whose first byte is even is a change to a sample
// document (its other bytes are XORed into the sample, cutting it where the input says), so the
// search starts deep inside valid streams; an odd first byte loads the rest as it is. Every load must
// succeed or fail cleanly, and a loaded database must save again.

#include "pke/Database.h"
#include "pke/Persist.h"
#include "support/pke/TestClasses.h"

#include <xxhash.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

std::vector<std::uint8_t> Sample() {
    PKeDatabase db;
    auto* root = new (nullptr, db.GetSegment()) TstGroup();
    auto* child = new (nullptr, db.GetSegment()) TstNode();
    root->AddChild(child);
    child->SetAttr(new (nullptr, db.GetSegment()) TstAttr(3));
    child->values = {1, 2, 3};
    child->link = root;
    auto* shape = new (nullptr, db.GetSegment()) TstShape();
    shape->outline = {{0, 0, 0}, {1, 2, 3}};
    db.AddExternalizedPath(L"C:\\a.prt");
    std::vector<std::uint8_t> bytes;
    PKe::SaveDatabase(db, bytes);
    bytes.resize(bytes.size() - 8); // the harness appends the checksum
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::vector<std::uint8_t> sample = Sample();
    if (size == 0)
        return 0;
    std::vector<std::uint8_t> bytes;
    if (data[0] % 2 == 0) {
        bytes = sample;
        for (std::size_t i = 1; i + 2 < size; i += 3) {
            const std::size_t at = (std::size_t{data[i]} << 8 | data[i + 1]) % bytes.size();
            bytes[at] ^= data[i + 2];
        }
        if (data[0] != 0)
            bytes.resize(bytes.size() - std::min<std::size_t>(bytes.size(), data[0] / 2));
    } else {
        bytes.assign(data + 1, data + size);
    }
    const std::uint64_t sum = XXH3_64bits(bytes.data(), bytes.size());
    bytes.resize(bytes.size() + 8);
    std::memcpy(bytes.data() + bytes.size() - 8, &sum, 8);
    WBxResult result;
    if (auto db = PKe::LoadDatabase(bytes, &result)) {
        std::vector<std::uint8_t> again;
        PKe::SaveDatabase(*db, again);
    }
    return 0;
}
