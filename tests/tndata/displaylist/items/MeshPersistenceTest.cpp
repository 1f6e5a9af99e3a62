/*
 * Tests cloning, saving and reloading of display list meshes, including streams of older class
 * versions that the tests build themselves. A current object is saved to bytes, LevelOf finds its
 * own fields, Splice swaps them for an older layout, StoreAsVersion changes the stored class
 * version and Rehash renews the trailing hash; the result is then loaded and checked through
 * getters or Picture. Rehash has to follow the last edit, because the hash covers all bytes before
 * it. Source objects live in the fixture's doc, reloaded ones in databases that the fixture keeps
 * until the test ends.
 */
#include "displaylist/items/EnhancedMesh.h"
#include "displaylist/items/IndexedMesh.h"
#include "displaylist/items/Mesh.h"
#include "displaylist/items/MeshSilhouettes.h"
#include "pke/Clone.h"
#include "pke/Persist.h"
#include "pke/Stream.h"
#include "support/pke/SegmentObjects.h"
#include "tndata/displaylist/DisplayListTestSupport.h"

#include <xxhash.h>

#include <algorithm>
#include <cstring>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Appends the raw object bytes of the arguments in order, with no padding between them. The
// argument's type decides the width: `std::uint32_t{0}` adds four bytes, `0.0` adds eight. Pass
// plain scalars; a container would add its own object representation, not its elements.
template <class... V> Bytes Pack(V... values) {
    Bytes out;
    (
        [&] {
            const auto* p = reinterpret_cast<const std::uint8_t*>(&values);
            out.insert(out.end(), p, p + sizeof values);
        }(),
        ...);
    return out;
}
// The left operand is taken by value, so chains such as `pointBytes + empty + style` extend a copy
// and leave the named pieces intact for the next case.
Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Copies the word out because stored fields need not be aligned for a direct 32-bit read. The four
// bytes from `at` must lie inside `b`.
std::uint32_t U32(const Bytes& b, std::size_t at) {
    std::uint32_t v = 0;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

/// Where the level record `depth` levels below the first object's own level starts (its length word),
/// and where the own fields of the level above it begin and end.
struct Level {
    std::size_t lengthAt = 0; ///< the length word of the class's own level record
    std::size_t ownBegin = 0; ///< after the parent's level record
    std::size_t ownEnd = 0;
};
/// The first object's level `depth` (0: its own class, 1: its parent, ...).
Level LevelOf(const Bytes& stream, int depth) {
    std::size_t at = 40 + 4; // header, class index
    for (int d = 0; d < depth; ++d)
        at += 4; // each level begins with its parent's length word
    Level level;
    level.lengthAt = at;
    // A length word counts the bytes after itself. With 100 stored at 44 the level ends at 148;
    // with 20 stored in the parent's word at 48, the parent's record ends at 72, so the own fields
    // are bytes 72 up to 148.
    const std::size_t end = at + 4 + U32(stream, at);
    const std::size_t parent = at + 4;
    level.ownBegin = parent + 4 + U32(stream, parent);
    level.ownEnd = end;
    return level;
}

/// Replaces the own fields of the first object's level `depth` and fixes every length and offset above.
Bytes Splice(const Bytes& stream, int depth, const Bytes& own) {
    const Level level = LevelOf(stream, depth);
    Bytes out(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(level.ownBegin));
    out = out + own;
    out.insert(out.end(), stream.begin() + static_cast<std::ptrdiff_t>(level.ownEnd), stream.end());
    // Signed, because the older form may be shorter than the fields it replaces.
    const auto delta = static_cast<std::int64_t>(own.size()) - static_cast<std::int64_t>(level.ownEnd - level.ownBegin);
    // Levels 0 to `depth` all enclose the replaced bytes, so each length changes by the same
    // delta. Deeper parents end before ownBegin and keep theirs. The words themselves also stand
    // before ownBegin, so their positions are the same in `out` as in `stream`; for depth 1 they
    // are at 44 and 48.
    for (int d = 0; d <= depth; ++d) {
        const std::size_t at = 40 + 4 + 4 * static_cast<std::size_t>(d);
        const std::uint32_t length = static_cast<std::uint32_t>(U32(out, at) + delta);
        std::memcpy(out.data() + at, &length, 4);
    }
    // Three 64-bit offsets in the header refer to places behind the first object and move with the
    // change in size. Zero is left alone, as shifting it would turn it into an offset. The
    // trailing hash is stale after this until Rehash runs.
    for (std::size_t at : {16u, 24u, 32u}) {
        std::uint64_t offset = 0;
        std::memcpy(&offset, out.data() + at, 8);
        if (offset != 0) {
            offset = static_cast<std::uint64_t>(static_cast<std::int64_t>(offset) + delta);
            std::memcpy(out.data() + at, &offset, 8);
        }
    }
    return out;
}

/// Rewrites the version at which the class table says `meta`'s level was stored, then the hash.
void StoreAsVersion(Bytes& bytes, PKeMetaType* meta, std::uint16_t version) {
    const WBxGUID g = meta->GetClassGUID();
    // The GUID is packed field by field to get the 16 bytes to search for in the stream.
    Bytes guid = Pack(g.Data1, g.Data2, g.Data3);
    guid.insert(guid.end(), std::begin(g.Data4), std::end(g.Data4));
    const auto it = std::search(bytes.begin(), bytes.end(), guid.begin(), guid.end());
    // A fatal assertion leaves only this function: the test is marked as failed, but its caller
    // carries on with the version unchanged.
    ASSERT_NE(it, bytes.end());
    // The 16-bit version directly follows the 16 GUID bytes. Only the first match is changed, and
    // the hash is not touched here, so several classes can be restamped before one Rehash.
    std::memcpy(&*it + 16, &version, 2);
}
// The last eight bytes hold the XXH3 hash of everything before them. The stream must have at least
// those eight bytes, since the subtraction is unsigned.
void Rehash(Bytes& bytes) {
    const std::size_t body = bytes.size() - 8;
    const std::uint64_t hash = XXH3_64bits(bytes.data(), body);
    std::memcpy(bytes.data() + body, &hash, 8);
}

// The typed null pointer only selects the `_GetMeta` overload for T; no object is needed.
template <class T> PKeMetaType* MetaOf() { return _GetMeta(static_cast<const T*>(nullptr)); }

/// A vector of geometry values as stored: kind, count and, when not empty, capacity, marker, elements.
template <class... D> Bytes ValueVector(std::uint32_t count, D... doubles) {
    // `count` is the number of elements, not of doubles: three normals take nine values, three
    // texture coordinates take six. Pass double literals, since Pack would write an int argument
    // with fewer bytes.
    Bytes out = Pack(PKeTypeCode::kVector, count);
    // An empty vector ends after its count, with no capacity or marker. Otherwise the count is
    // written a second time as the capacity.
    if (count)
        out = out + Pack(count, PKeTypeCode::kNoElementMeta) + Pack(doubles...);
    return out;
}

} // namespace

// Adds save, reload and drawing helpers to the display list fixture. The helpers use EXPECT rather
// than ASSERT because they return values, so a failure is recorded and the test goes on; callers
// check returned pointers themselves.
class MeshPersistenceTest : public DisplayListTest {
protected:
    Bytes Saved() {
        Bytes bytes;
        EXPECT_TRUE(PKe::SaveSegment(*seg(), bytes).IsOk());
        return bytes;
    }
    PKeSegment& Loaded(const Bytes& bytes) {
        // Each load gets a fresh database, so objects from earlier loads are not counted by
        // OnlyIn. Holding it by unique_ptr keeps the returned segment reference valid when the
        // vector grows.
        loaded.push_back(std::make_unique<PKeDatabase>(L"meshes-loaded"));
        const WBxResult r = PKe::LoadSegment(bytes, *loaded.back()->GetSegment());
        EXPECT_TRUE(r.IsOk()) << r.Describe().ToUtf8();
        return *loaded.back()->GetSegment();
    }
    template <class T> T* OnlyIn(PKeSegment& segment) {
        const auto found = ObjectsOf<T>(segment);
        EXPECT_EQ(found.size(), 1u);
        // With several matches the test is already marked as failed, yet the first is still
        // returned; null comes back only when there is none.
        return found.empty() ? nullptr : found[0];
    }
    /// What one draw records: every primitive's call, corners, normals and colours.
    std::vector<std::string> Picture(TNxDisplayListMesh* mesh) {
        // Drops what earlier draws recorded, so that the result describes this mesh alone and two
        // pictures can be compared.
        target->Forget();
        target->SetTextureCoordinateSet(0);
        mesh->OnDraw(&graphics, nullptr);
        std::vector<std::string> out;
        for (const RecordedPrimitive& p : target->m_primitives) {
            std::string line = p.m_call;
            for (const BqGePoint3d& w : p.m_world)
                line += " " + std::to_string(w.x) + "," + std::to_string(w.y) + "," + std::to_string(w.z);
            for (const QGxVector3f& n : p.m_normals)
                line += " n" + std::to_string(n.x) + "," + std::to_string(n.y) + "," + std::to_string(n.z);
            // Only the number of colours enters the picture, not their values, and texture
            // coordinates do not appear at all; tests that care about those must ask the mesh.
            // Coordinates are compared as text with six decimals.
            line += " c" + std::to_string(p.m_colors.size());
            out.push_back(line);
        }
        return out;
    }
    /// A fan of six points with everything a mesh draws.
    template <class T> T* Full() {
        auto* mesh = Make<T>();
        for (int i = 0; i < 6; ++i) {
            mesh->AddPoint({std::cos(i * 0.9), std::sin(i * 0.9), 0.1 * i});
            mesh->AddNormal({0, 0, 1});
            mesh->AddColor(QGxColor(0.1f * float(i), 0, 0, 1));
        }
        mesh->SetStyle(5);
        // The two lengths add up to the six points: the first primitive takes four, the second
        // two.
        mesh->SetMultiplePrimLen({4, 2});
        // One persistent and one transient set, each with one coordinate per point and with
        // different values, so that a test can tell which of them survives.
        mesh->AddTextureCoordinateSet(std::vector<QGxTexCoord2>(6, QGxTexCoord2(0.5f, 0.25f)));
        mesh->AddTransientTextureCoordinateSet(std::vector<QGxTexCoord2>(6, QGxTexCoord2(1, 1)));
        mesh->SetTextureCoordinateScales(2, 3);
        mesh->SetEnableSilhouettes(true);
        mesh->AddIds({7, 0, 0, 9}, false);
        return mesh;
    }

    // Owns the reloaded databases, and so the objects that Loaded and OnlyIn hand out, for the
    // whole test.
    std::vector<std::unique_ptr<PKeDatabase>> loaded;
};

TEST_F(MeshPersistenceTest, ClonesDrawWhatTheSourceDrewAfterItIsGone) {
    auto* enhanced = Full<TNxDisplayListEnhancedMesh>();
    enhanced->SetEdgeFlags({1, 2});
    enhanced->AddInternalCurvature(5);
    const std::vector<std::string> picture = Picture(enhanced);
    ASSERT_FALSE(picture.empty());

    // Declared before `copy` and `commander`, so it is destroyed after them. Being separate from
    // doc, it keeps both clones alive when the source goes.
    PKeDatabase other(L"meshes-clone");
    const PKeRef<TNxDisplayListItem> copy = enhanced->Clone(other.GetSegment());
    PKeCloneCommander commander(other.GetSegment());
    auto* stored = dynamic_cast<TNxDisplayListEnhancedMesh*>(commander.Run(enhanced));
    // Built as the base class from an enhanced source, so it can be compared only by what it
    // draws, not by edge flags or curvatures.
    auto* pointerCopy = Make<TNxDisplayListMesh>(static_cast<const TNxDisplayListMesh*>(enhanced));
    ASSERT_NE(stored, nullptr);
    // Has to be drawn now, since the pointer copy disappears together with doc below.
    const std::vector<std::string> pointerPicture = Picture(pointerCopy);
    doc.reset(); // the source and the pointer copy are gone

    for (TNxDisplayListMesh* mesh :
         {static_cast<TNxDisplayListMesh*>(copy.GetTarget()), static_cast<TNxDisplayListMesh*>(stored)}) {
        auto* e = dynamic_cast<TNxDisplayListEnhancedMesh*>(mesh);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(Picture(mesh), picture);
        EXPECT_EQ(e->GetEdgeFlags().size(), 2u);
        EXPECT_EQ(e->GetInternalCurvatures().size(), 1u);
        EXPECT_EQ(mesh->GetNumTransientTextureCoordinateSets(), 1);
        ASSERT_NE(mesh->GetIds(), nullptr);
        EXPECT_EQ(mesh->GetIds()->size(), 1u);
        float u = 0, v = 0;
        mesh->GetTextureCoordinateScales(u, v);
        EXPECT_EQ(u, 2.0f);
        EXPECT_TRUE(mesh->GetEnableSilhouettes());
    }
    EXPECT_EQ(pointerPicture, picture);
}

TEST_F(MeshPersistenceTest, AReloadDrawsTheSameButForColoursAndTransientSets) {
    auto* mesh = Full<TNxDisplayListMesh>();
    // Saved before the edits that follow: the bytes describe the full mesh, while the edits bring
    // the live one down to what a reload is expected to keep.
    const Bytes bytes = Saved();
    std::vector<QGxTexCoord2> persistent;
    // Collects the six coordinates of the persistent set; putting them back as the only ones
    // removes the transient set's six.
    mesh->GetPersistentTextureCoordinates(persistent);
    mesh->SetColors({});
    mesh->SetTextureCoordinates(std::vector<QGxTexCoord2>(persistent.begin(), persistent.end()));
    mesh->SetNumTransientTextureCoordSets(0);
    const std::vector<std::string> picture = Picture(mesh);
    doc.reset();

    auto* back = OnlyIn<TNxDisplayListMesh>(Loaded(bytes));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(Picture(back), picture);
    EXPECT_EQ(back->GetNumTextureCoordinateSets(), 1);
    EXPECT_EQ(back->GetNumTransientTextureCoordinateSets(), 0);
    EXPECT_TRUE(back->GetColorsRef().empty());
    // Style 5 together with the top bit of the word.
    EXPECT_EQ(back->GetStyleWord(), 0x80000005u);
    ASSERT_NE(back->GetGeometryResource(), nullptr);
    ASSERT_NE(back->GetIds(), nullptr);
    // The ids object exists after loading but is empty, although Full added ids before the save.
    EXPECT_TRUE(back->GetIds()->empty());
}

TEST_F(MeshPersistenceTest, EveryOlderMeshVersionLoads) {
    // The current form of a mesh with only points gives the bytes of the point vector.
    const std::vector<BqGePoint3d> points{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    Make<TNxDisplayListMesh>(points, nullptr, nullptr);
    const Bytes current = Saved();
    const Level level = LevelOf(current, 0);
    const Bytes own(current.begin() + static_cast<std::ptrdiff_t>(level.ownBegin),
                    current.begin() + static_cast<std::ptrdiff_t>(level.ownEnd));
    // points | connectivity 8 | normals 8 | texture coordinates 8 | style 4 | lengths 8 | scales 8
    const Bytes pointBytes(own.begin(), own.end() - 44);
    const Bytes empty = Pack(PKeTypeCode::kVector, std::uint32_t{0});
    const Bytes style = Pack(std::uint32_t{0x104});
    const Bytes doubleNormals = ValueVector(3, 0.0, 0.0, 1.0, 0.0, 1.0, 0.0, 1.0, 0.0, 0.0);
    const Bytes doubleTexCoords = ValueVector(3, 0.5, 0.25, 1.0, 0.0, 0.0, 1.0);

    struct Case {
        std::uint16_t version;
        Bytes fields;
        std::size_t normals, texCoords;
    };
    // Compared with version 0, version 1 lacks the trailing word, which is zero here for no
    // silhouettes object, and version 2 gains texture coordinates before the style. None of the
    // forms ends with the scales of the current one.
    for (const Case& k : {
             Case{0, pointBytes + empty + doubleNormals + style + empty + Pack(std::uint32_t{0}), 3, 0},
             Case{1, pointBytes + empty + doubleNormals + style + empty, 3, 0},
             Case{2, pointBytes + empty + doubleNormals + doubleTexCoords + style + empty, 3, 3},
             Case{3, pointBytes + empty + empty + doubleTexCoords + style + empty, 0, 3},
             Case{4, pointBytes + empty + empty + empty + style + empty, 0, 0},
         }) {
        // Each case starts again from the untouched current bytes, so no edit carries over to the
        // next.
        Bytes old = Splice(current, 0, k.fields);
        StoreAsVersion(old, MetaOf<TNxDisplayListMesh>(), k.version);
        Rehash(old);
        auto* mesh = OnlyIn<TNxDisplayListMesh>(Loaded(old));
        ASSERT_NE(mesh, nullptr) << k.version;
        EXPECT_EQ(mesh->GetPointsRef().size(), 3u) << k.version;
        EXPECT_EQ(mesh->GetStyle(), 0x104u) << k.version;
        ASSERT_EQ(mesh->GetNormalsRef().size(), k.normals) << k.version;
        if (k.normals) {
            // The second normal comes from doubles four to six of the packed list. Its values,
            // like 0.5 and 0.25 below, are exact in single precision, so plain equality works.
            EXPECT_EQ(mesh->GetNormalsRef()[1], QGxVector3f(0, 1, 0)) << k.version;
        }
        ASSERT_EQ(mesh->GetTextureCoordinates().size(), k.texCoords) << k.version;
        if (k.texCoords) {
            EXPECT_EQ(mesh->GetTextureCoordinates()[0], QGxTexCoord2(0.5f, 0.25f)) << k.version;
        }
        // Starting at 1 proves that the getter writes the zero expected for a form without scales.
        float u = 1, v = 1;
        mesh->GetTextureCoordinateScales(u, v);
        EXPECT_EQ(u, 0.0f) << k.version;
        EXPECT_NE(mesh->GetGeometryResource(), nullptr) << k.version;
    }
}

TEST_F(MeshPersistenceTest, OlderEnhancedMeshesRepackTheirWords) {
    using E = TNxDisplayListEnhancedMesh;
    // A current enhanced mesh whose own level is replaced by each older form.
    auto* mesh = Make<E>();
    mesh->SetEdgeNormals({1});
    const Bytes current = Saved();
    // The stored form of a vector of single-precision vectors, taken from a mesh that has only normals.
    doc = std::make_unique<PKeDatabase>(L"normals-only");
    auto* normalsOnly = Make<TNxDisplayListMesh>();
    normalsOnly->SetNormals({QGxVector3f(0, 1, 0), QGxVector3f(0.6f, 0, 0.8f)});
    const Bytes normalsSave = Saved();
    const Level nl = LevelOf(normalsSave, 0);
    // Skips the empty points and connectivity, 8 bytes each, in front, and cuts 28 behind: texture
    // coordinates 8, style 4, lengths 8, scales 8.
    const Bytes vectors(normalsSave.begin() + static_cast<std::ptrdiff_t>(nl.ownBegin + 16),
                        normalsSave.begin() + static_cast<std::ptrdiff_t>(nl.ownEnd - 28));

    // The three word vectors as the current save wrote them, with one edge normal word each.
    const Level el = LevelOf(current, 0);
    const Bytes ownNow(current.begin() + static_cast<std::ptrdiff_t>(el.ownBegin),
                       current.begin() + static_cast<std::ptrdiff_t>(el.ownEnd));
    const Bytes empty = Pack(PKeTypeCode::kVector, std::uint32_t{0});
    const Bytes oneWord(ownNow.begin(), ownNow.end() - 16); // edge normals {1}, then two empty vectors
    // The single element is the last four bytes of the vector, so overwriting them yields a stored
    // one-word vector with any chosen value.
    const auto withWord = [&](std::uint32_t w) {
        Bytes b = oneWord;
        std::memcpy(b.data() + b.size() - 4, &w, 4);
        return b;
    };

    const std::uint32_t v1Up = (32767u) | (16383u << 16); // (0, 0, 1) in the first packed format
    const std::uint32_t upNow = E::PackNormal({0, 0, 1});
    struct Case {
        std::uint16_t version;
        Bytes fields;
        std::vector<std::uint32_t> normals, curvatures;
    };
    // Version 0 holds plain vectors, packed on loading: normals by PackNormal, curvatures by
    // PackUV. Version 1 holds both in the first packed format, and both are converted. In version
    // 2 normals are already current, so the old-format word must come back unchanged, which would
    // expose a needless conversion; curvatures are still packed normals and become UV words.
    for (const Case& k : {
             Case{0,
                  vectors + empty + vectors,
                  {E::PackNormal({0, 1, 0}), E::PackNormal({0.6f, 0, 0.8f})},
                  {E::PackUV({0, 1, 0}), E::PackUV({0.6f, 0, 0.8f})}},
             Case{1, withWord(v1Up) + empty + withWord(v1Up), {upNow}, {E::PackUV({0, 0, 1})}},
             Case{2, withWord(v1Up) + empty + withWord(upNow), {v1Up}, {E::PackUV({0, 0, 1})}},
         }) {
        Bytes old = Splice(current, 0, k.fields);
        StoreAsVersion(old, MetaOf<E>(), k.version);
        Rehash(old);
        auto* back = OnlyIn<E>(Loaded(old));
        ASSERT_NE(back, nullptr) << k.version;
        EXPECT_EQ(std::vector<std::uint32_t>(back->GetEdgeNormals().begin(), back->GetEdgeNormals().end()), k.normals)
            << k.version;
        EXPECT_EQ(
            std::vector<std::uint32_t>(back->GetInternalCurvatures().begin(), back->GetInternalCurvatures().end()),
            k.curvatures)
            << k.version;
    }
}

TEST_F(MeshPersistenceTest, AnIndexedMeshOfTheFirstVersionLoadsWithoutDataSets) {
    auto* mesh = Make<TNxDisplayListIndexedMesh>();
    // These settings differ from the values expected after loading, so any that survived the
    // splice would show up below.
    mesh->SetStyle(0x205);
    mesh->SetStripLengths({3, 4});
    mesh->SetColorBinding(QGxDrawTarget::ePerVertexColors);
    Bytes old = Splice(Saved(), 0, Bytes(32, 0)); // eight pointer words, nothing else
    StoreAsVersion(old, MetaOf<TNxDisplayListIndexedMesh>(), 0);
    Rehash(old);
    auto* back = OnlyIn<TNxDisplayListIndexedMesh>(Loaded(old));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetStyleWord(), 3u);
    EXPECT_EQ(back->GetColorBinding(), QGxDrawTarget::eOverallColor);
    EXPECT_EQ(back->GetNormalBinding(), QGxDrawTarget::ePerVertexNormals);
    EXPECT_EQ(back->GetCoordinateSet(), nullptr);
    // Starts with one entry, so that an empty result shows the getter replaces the contents rather
    // than leaving them.
    std::vector<std::int32_t> lengths{1};
    back->GetStripLengths(lengths);
    EXPECT_TRUE(lengths.empty());
    EXPECT_TRUE(back->IsPreCheckPending());
}

TEST_F(MeshPersistenceTest, AFirstVersionMeshKeepsTheSilhouettesStoredWithIt) {
    // A mesh with normals (so that the class table holds their meta), a silhouettes object after it, and a
    // set whose base part is the silhouettes' base part.
    const std::vector<BqGePoint3d> points{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
    const std::vector<QGxVector3f> normals(4, QGxVector3f(0, 0, 1));
    Make<TNxDisplayListMesh>(points, nullptr, &normals);
    Make<TNxDisplayListMeshSilhouettes>();
    Make<TNxIndexSet>();
    const Bytes current = Saved();

    // The mesh's own fields: points | connectivity 8 | normals | texture coordinates 8 | 20 more.
    const Level level = LevelOf(current, 0);
    const Bytes own(current.begin() + static_cast<std::ptrdiff_t>(level.ownBegin),
                    current.begin() + static_cast<std::ptrdiff_t>(level.ownEnd));
    // The 36 bytes are the connectivity's 8, the texture coordinates' 8 and the last 20. The
    // remainder is split evenly, which needs as many normals as points.
    const std::size_t vector = (own.size() - 36) / 2; // points and normals take alike
    const Bytes pointBytes(own.begin(), own.begin() + static_cast<std::ptrdiff_t>(vector));
    const std::size_t normalsAt = vector + 8;
    // The marker is the fourth word of a stored vector, after kind, count and capacity. Clearing
    // its 0x40000000 bit leaves the class index that single stored vectors carry in front of them.
    const std::uint32_t vectorClass = U32(own, normalsAt + 12) & ~0x40000000u;
    // Without the four leading words, the rest is shared by the four elements; this is the stored
    // size of one normal.
    const std::size_t element = (vector - 16) / 4;
    const Bytes up(own.begin() + static_cast<std::ptrdiff_t>(normalsAt + 16),
                   own.begin() + static_cast<std::ptrdiff_t>(normalsAt + 16 + element));
    // The last four bytes of a stored normal are its z as a float, so this turns (0, 0, 1) into
    // (0, 0, -1).
    const Bytes down = [&] {
        Bytes b = up;
        const float minusOne = -1.0f;
        std::memcpy(b.data() + b.size() - 4, &minusOne, 4);
        return b;
    }();
    const Bytes empty = Pack(PKeTypeCode::kVector, std::uint32_t{0});
    // Version 0: points, connectivity, double normals, style, lengths, the silhouettes object (number 2).
    Bytes old =
        Splice(current, 0, pointBytes + empty + empty + Pack(std::uint32_t{3}) + empty + Pack(std::uint32_t{2}));

    // The objects after the mesh: the silhouettes (class index, an empty level) and the set.
    const Level mesh = LevelOf(old, 0);
    // Steps over the next object's class index to the length word of its level.
    const std::size_t silhouettesAt = mesh.ownEnd + 4;
    // Confirms that the silhouettes' level is empty; the offsets and the splice below depend on
    // it.
    ASSERT_EQ(U32(old, silhouettesAt), 0u);
    // Past the zero length word and the class index of the set. The set's level starts with its
    // own length word, then comes the base part, copied below with its length word.
    const std::size_t setLevel = silhouettesAt + 4 + 4;
    const std::size_t baseAt = setLevel + 4;
    const Bytes base(old.begin() + static_cast<std::ptrdiff_t>(baseAt),
                     old.begin() + static_cast<std::ptrdiff_t>(baseAt + 4 + U32(old, baseAt)));
    // Version 0 of the silhouettes: the base part, the mesh (number 1), two edges and one out of range.
    const auto edge = [&](std::int32_t a, std::int32_t b) {
        return Pack(a, b, vectorClass) + up + Pack(vectorClass) + down;
    };
    const Bytes fields = base + Pack(std::uint32_t{1}, std::int32_t{3}) + edge(0, 1) + edge(1, 3) + edge(1, 9);
    // Splice edits only the first object, so the second is replaced by hand: the zero length word
    // gives way to a new one and the fields. The stream thus grows by exactly the size of the
    // fields, and the header offsets move by that much.
    Bytes spliced(old.begin(), old.begin() + static_cast<std::ptrdiff_t>(silhouettesAt));
    spliced = spliced + Pack(static_cast<std::uint32_t>(fields.size())) + fields;
    spliced.insert(spliced.end(), old.begin() + static_cast<std::ptrdiff_t>(silhouettesAt + 4), old.end());
    const auto delta = static_cast<std::int64_t>(fields.size());
    for (std::size_t at : {16u, 24u, 32u}) {
        std::uint64_t offset = 0;
        std::memcpy(&offset, spliced.data() + at, 8);
        if (offset != 0) {
            offset = static_cast<std::uint64_t>(static_cast<std::int64_t>(offset) + delta);
            std::memcpy(spliced.data() + at, &offset, 8);
        }
    }
    StoreAsVersion(spliced, MetaOf<TNxDisplayListMesh>(), 0);
    StoreAsVersion(spliced, MetaOf<TNxDisplayListMeshSilhouettes>(), 0);
    Rehash(spliced);

    PKeSegment& segment = Loaded(spliced);
    auto* back = OnlyIn<TNxDisplayListMesh>(segment);
    ASSERT_NE(back, nullptr);
    const TNxDisplayListMeshSilhouettes* silhouettes = back->GetSilhouettes();
    ASSERT_NE(silhouettes, nullptr);
    EXPECT_EQ(silhouettes->GetMesh(), back);
    // All three edges are kept on loading, including 1 to 9, although the mesh has only points 0
    // to 3.
    ASSERT_EQ(silhouettes->GetFullEdges().size(), 3u);
    EXPECT_EQ(silhouettes->GetFullEdges()[1].n2, QGxVector3f(0, 0, -1));
    // Every edge with its faces on opposite sides; the one past the points is left out.
    std::vector<std::uint32_t> pairs;
    // Against (0, 0, -1) the normals of an edge give -1 and 1, opposite signs, so edges 0-1 and
    // 1-3 are reported as index pairs.
    silhouettes->Compute({}, {0, 0, -1}, false, false, pairs);
    EXPECT_EQ(pairs, (std::vector<std::uint32_t>{0, 1, 1, 3}));
}
