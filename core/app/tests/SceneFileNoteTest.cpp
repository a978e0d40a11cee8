/*
 * Checks that note nodes survive saving, loading, importing and pasting, and that malformed note
 * chunks are refused. Most tests start from the same pair of notes, one with nearly every value
 * set and one close to the defaults, so that both the written and the omitted chunks are seen.
 * Where a saved scene cannot give the wanted bytes, small writers nest a file, a root, a note and
 * its data by hand. A note keeps its placement in percent, while the file keeps it in the node
 * transform, and several tests depend on that conversion.
 */
#include "NativeSceneFiles.h"

#include "DocumentEvents.h"
#include "GlmPrinters.h"
#include "QtPrinters.h"
#include "TestDocument.h"
#include "TestFiles.h"

#include "app/Application.h"
#include "app/CoreInstance.h"
#include "app/scenefile/chunks/NoteChunks.h"
#include "app/scenefile/SceneFileReading.h"
#include "app/scenefile/VelmoraSceneSaver.h"
#include "scene/callouts/CalloutStyleImpl.h"
#include "scene/callouts/CalloutStyleManager.h"
#include "scene/callouts/NoteNode.h"

#include "IBooleanParameter.h"
#include "IEnumParameter.h"
#include "IIntegerParameter.h"
#include "IScalarParameter.h"
#include "IStringParameter.h"
#include "IVec2Parameter.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <limits>
#include <memory>

namespace {

// A note also has the position of an ordinary node, a vec3. The qualified call picks the vec2
// placement of the note instead.
IVec2Parameter* Place(NoteNode& note)
{
    return note.NoteNodePosition::GetPositionParameter();
}

// Looks at direct children only and keeps their order, so index 0 is the first note created or
// read.
std::vector<NoteNode*> Notes(Node& parent)
{
    std::vector<NoteNode*> notes;
    for (Node* child : parent.GetChildren()) {
        if (auto* note = qobject_cast<NoteNode*>(child))
            notes.push_back(note);
    }
    return notes;
}

// Two notes under parent (the root when null). The first: a two-line text beyond ASCII in the second of two listed
// styles (chosen by its id, as a file names it), at (25, 75) with priority -3, a link and metadata, and a node
// transform that a note must not store. The second: hidden, with the Default style and priority 0. Both painted.
std::vector<NoteNode*> BuildTwoNotes(Scene& scene, Node* parent = nullptr)
{
    Node& holder = parent ? *parent : scene.GetRoot();
    CalloutStyleManager& styles = scene.GetCalloutStyleManagerImpl();
    // An unnamed style takes the first place, so that the one used below is second. A mix-up with
    // the first entry or with the default would then show.
    styles.AddStyle();
    auto* large = static_cast<CalloutStyleImpl*>(styles.AddStyle());
    large->GetNameParameter()->SetValueNoUndo(QStringLiteral("Large"));
    large->GetFontSizeParameter()->SetValueNoUndo(40.0f);

    auto* first = qobject_cast<NoteNode*>(holder.CreateChildNode("First", SceneElementNoteNode, true));
    auto* second = qobject_cast<NoteNode*>(holder.CreateChildNode("Second", SceneElementNoteNode, false));
    // The empty result makes the size check in the calling test stop it.
    if (!first || !second)
        return {};
    // Several characters take two or three bytes in UTF-8, so a length counted in characters would
    // differ from the stored length in bytes.
    first->GetTextParameter()->SetValueNoUndo(QStringLiteral("Größe: 12 mm\n第二行 ✓"));
    first->GetStyleChoice().SetStyleId(large->GetGuid());
    Place(*first)->SetValueNoUndo(glm::vec2(25.0f, 75.0f));
    first->GetRenderingPriorityParameter()->SetValueNoUndo(-3);
    first->GetActionTypeParameter()->SetValueNoUndo(TapActionLink);
    first->GetUrlParameter()->SetValueNoUndo(QStringLiteral("https://example.com/specs"));
    first->GetLinkTargetParameter()->SetValueNoUndo(QStringLiteral("_blank"));
    first->AssignMetadata({{"author", "Ana"}, {"revision", 3}});
    first->SetTransform(glm::vec3(4.0f, 5.0f, 6.0f), glm::vec3(10.0f, 20.0f, 30.0f), glm::vec3(2.0f));
    // Comes after all values are set, because the content size of these notes is later compared
    // with that of their copies.
    for (NoteNode* note : {first, second})
        note->OnParameterChanged(154);
    return {first, second};
}

// A note node chunk: flags, then the transform (three vectors with bit 1, else the matrix), the name, the id
// with bit 1; then body's subchunks.
void RawNote(SceneChunkWriter& out, quint32 flags, const glm::vec3& position, const glm::mat4& matrix,
             const std::function<void(SceneChunkWriter&)>& body)
{
    out.BeginChunk(0xFF000409);
    // The flags come first, since they decide the form of the fields that follow: with value 2
    // set, vectors and an id; without it, a matrix and no id.
    out.WriteUint32(flags);
    if (flags & 2) {
        out.WriteVec3(position);
        // Turn and scale stay neutral, as only the position matters to a note.
        out.WriteVec3(glm::vec3(0.0f));
        out.WriteVec3(glm::vec3(1.0f));
    } else {
        out.WriteMatrix(matrix);
    }
    out.WriteString(QStringLiteral("Note"));
    if (flags & 2)
        out.WriteString(QString());
    // Closes the chunk's own fields. What body writes after this counts as subchunks.
    out.EndChunkData();
    body(out);
    out.EndChunk();
}

// Note data with its own field, then body's subchunks.
void RawNoteData(SceneChunkWriter& out, const std::function<void(SceneChunkWriter&)>& body = {})
{
    out.BeginChunk(0xFF001101);
    // The only field of note data, four bytes of zero, just as the layout test finds it in a saved
    // file.
    out.WriteUint32(0);
    out.EndChunkData();
    // Calling an empty std::function throws, so the default argument has to be tested first.
    if (body)
        body(out);
    out.EndChunk();
}

// A file whose root holds what body writes.
QByteArray RootFile(const std::function<void(SceneChunkWriter&)>& body)
{
    return RawFile([&](SceneChunkWriter& out) { RawNode(out, 0xFF000401, "Root", body); });
}

// Adds nothing to its base. It exists to give these tests a suite name of their own.
class SceneFileNoteTest : public NativeSceneFileTest
{
};

// Every value a file keeps of a note; the ids only on a full load.
void ExpectSameNote(NoteNode& a, NoteNode& b, bool sameIds)
{
    SCOPED_TRACE(a.GetName().toStdString());
    EXPECT_EQ(a.GetName(), b.GetName());
    // Compares two truth values, so with sameIds false the check fails if the ids are equal.
    EXPECT_EQ(a.GetId() == b.GetId(), sameIds);
    EXPECT_EQ(a.GetVisibilityParameter()->GetValue(), b.GetVisibilityParameter()->GetValue());
    EXPECT_EQ(a.GetMetadata(), b.GetMetadata());
    EXPECT_EQ(a.GetTextParameter()->GetValue(), b.GetTextParameter()->GetValue());
    EXPECT_EQ(a.GetStyleChoice().GetStyleId(), b.GetStyleChoice().GetStyleId());
    EXPECT_EQ(Place(a)->GetValue(), Place(b)->GetValue());
    EXPECT_EQ(a.GetRenderingPriorityParameter()->GetValue(), b.GetRenderingPriorityParameter()->GetValue());
    EXPECT_EQ(a.GetActionTypeParameter()->GetValue(), b.GetActionTypeParameter()->GetValue());
    EXPECT_EQ(a.GetUrlParameter()->GetValue(), b.GetUrlParameter()->GetValue());
    EXPECT_EQ(a.GetLinkTargetParameter()->GetValue(), b.GetLinkTargetParameter()->GetValue());
    EXPECT_EQ(a.GetUrlParameter()->IsVisible(), b.GetUrlParameter()->IsVisible());
    // Only the copy is checked, and nothing in these tests asks it to paint after the read.
    EXPECT_TRUE(b.HasPicture()) << "painted while reading";
}

} // namespace

// Saves two notes, loads them into a new instance, and saves again. The comparison of values
// points to the field that broke, and the comparison of bytes also covers what no field check
// looks at.
TEST_F(SceneFileNoteTest, NotesRoundTripEveryValueAndTheBytes)
{
    Scene& source = m_pInstance->GetSceneImpl();
    const std::vector<NoteNode*> notes = BuildTwoNotes(source);
    ASSERT_EQ(notes.size(), 2u);
    const QByteArray first = SavedBytes(*m_pInstance, "notes.mivoScene");

    const std::unique_ptr<CoreInstance> loaded = NewInstance();
    Scene& copy = loaded->GetSceneImpl();
    ASSERT_TRUE(Load(*loaded, "notes.mivoScene"));
    // A load must not be something the user can undo.
    EXPECT_EQ(copy.GetUndoStack()->count(), 0);
    const std::vector<NoteNode*> copies = Notes(copy.GetRoot());
    ASSERT_EQ(copies.size(), 2u);
    for (size_t index = 0; index < 2; ++index) {
        ExpectSameNote(*notes[index], *copies[index], true);
        EXPECT_EQ(copies[index]->GetContentSize(), notes[index]->GetContentSize());
        // Read on a worker thread, the note lives where the style signals arrive.
        EXPECT_EQ(copies[index]->thread(), QCoreApplication::instance()->thread());
        // The texture is asked separately, because moving a QObject to another thread takes along
        // only its children.
        EXPECT_EQ(copies[index]->GetTexture().thread(), QCoreApplication::instance()->thread());
    }
    CalloutStyleManager& styles = copy.GetCalloutStyleManagerImpl();
    // The parameter counts the default style as 0 and the listed ones from 1, so the second listed
    // style is 2 here but index 1 in the manager.
    EXPECT_EQ(copies[0]->GetStyleParameter()->GetValue(), 2);
    ASSERT_TRUE(copies[0]->GetCurrentStyle());
    EXPECT_EQ(copies[0]->GetCurrentStyle(), styles.GetStyleImpl(1));
    EXPECT_EQ(copies[1]->GetStyleParameter()->GetValue(), 0);
    EXPECT_EQ(copies[1]->GetCurrentStyle(), styles.GetDefaultStyle());
    EXPECT_TRUE(copies[0]->GetUrlParameter()->IsVisible());

    EXPECT_EQ(SavedBytes(*loaded, "again.mivoScene"), first);
}

// Reads the saved bytes directly, so an error made alike in writing and reading cannot hide. The
// first note shows every optional chunk, the second shows which ones are left out.
TEST_F(SceneFileNoteTest, ANoteStoresItsPlacementAsTheNodeTransformAndItsDataAfterTheMetadata)
{
    const std::vector<NoteNode*> notes = BuildTwoNotes(m_pInstance->GetSceneImpl());
    ASSERT_EQ(notes.size(), 2u);
    const QByteArray file = SavedBytes(*m_pInstance, "layout.mivoScene");
    const std::vector<sChunkEntry> chunks = ListChunks(file);

    struct Row
    {
        const char* name;
        // Value 2 marks the form with vectors, and value 1 a visible node: 3 for the first note, 2
        // for the hidden second.
        quint32 flags;
        // The placement in percent, mapped to -1 to 1 with y pointing up. For (25, 75), x is (25 -
        // 50) / 50 = -0.5 and y is (50 - 75) / 50 = -0.5. The centre (50, 50) becomes zero.
        glm::vec3 position;
        // Metadata comes before the note data, and a note without metadata has no chunk for it.
        std::vector<quint32> nodeSubchunks;
        // Text and style id are present in both notes, even when the id is empty. Priority 0 and
        // an unset action add no chunk.
        std::vector<quint32> dataSubchunks;
        QString text;
        QString styleId;
    };
    const Row rows[] = {
        {"first",
         3,
         glm::vec3(-0.5f, -0.5f, 0.0f),
         {0xFF000E00, 0xFF001101},
         {0xFF001102, 0xFF001103, 0xFF000B01, 0xFF000C11, 0xFF000C12},
         notes[0]->GetTextParameter()->GetValue(),
         notes[0]->GetStyleChoice().GetStyleId()},
        {"second", 2, glm::vec3(0.0f), {0xFF001101}, {0xFF001102, 0xFF001103}, "Note text", QString()},
    };
    // The index also selects the n-th chunk of an id in the file. That works because each note
    // writes exactly one node, data, text and style chunk, in order.
    for (int index = 0; index < 2; ++index) {
        const Row& row = rows[index];
        SCOPED_TRACE(row.name);
        const sChunkEntry* node = FindChunk(chunks, 0xFF000409, index);
        ASSERT_TRUE(node);
        // A chunk's fields begin 12 bytes after its start. The flags take 4 bytes, so the three
        // vectors of 12 bytes each lie at 16, 28 and 40.
        EXPECT_EQ(qFromLittleEndian<quint32>(file.constData() + node->offset + 12), row.flags);
        // The note's own transform (88-90) is not what the file holds.
        EXPECT_EQ(Vec3At(file, node->offset + 16), row.position);
        // Turn and scale are neutral even for the first note, whose node was turned and doubled in
        // size.
        EXPECT_EQ(Vec3At(file, node->offset + 28), glm::vec3(0.0f));
        EXPECT_EQ(Vec3At(file, node->offset + 40), glm::vec3(1.0f));
        EXPECT_EQ(Subchunks(chunks, 0xFF000409, index), row.nodeSubchunks);

        const sChunkEntry* data = FindChunk(chunks, 0xFF001101, index);
        ASSERT_TRUE(data);
        // The size of the chunk's own data does not include its subchunks.
        EXPECT_EQ(data->dataSize, 4);
        EXPECT_EQ(qFromLittleEndian<quint32>(file.constData() + data->offset + 12), 0u);
        EXPECT_EQ(Subchunks(chunks, 0xFF001101, index), row.dataSubchunks);
        const std::pair<quint32, QString> texts[] = {{0xFF001102, row.text}, {0xFF001103, row.styleId}};
        for (const auto& [id, expected] : texts) {
            const sChunkEntry* text = FindChunk(chunks, id, index);
            ASSERT_TRUE(text);
            const QByteArray utf8 = expected.toUtf8();
            // A string is a 16-bit byte count followed by UTF-8 text. "Note text" has 9 bytes, so
            // the data is 11 bytes long and the text starts at 14.
            EXPECT_EQ(int(qFromLittleEndian<quint16>(file.constData() + text->offset + 12)), utf8.size());
            EXPECT_EQ(file.mid(int(text->offset + 14), int(text->dataSize - 2)), utf8);
        }
    }
    // If this id were empty, the style row above would compare nothing with nothing and still
    // pass.
    EXPECT_FALSE(notes[0]->GetStyleChoice().GetStyleId().isEmpty());
    const sChunkEntry* priority = FindChunk(chunks, 0xFF000B01);
    ASSERT_TRUE(priority);
    // The file holds the priority as an unsigned number, so -3 is stored as 0xFFFFFFFD and needs
    // the cast back.
    EXPECT_EQ(qint32(qFromLittleEndian<quint32>(file.constData() + priority->offset + 12)), -3);
}

// Loads hand-built notes whose transform is given as vectors or as a matrix, with good and bad
// numbers, and checks the placement in percent that comes out.
TEST_F(SceneFileNoteTest, TheNotePlacementComesFromTheTransformEitherFormAndNeverFromNonFiniteValues)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const glm::mat4 identity(1.0f);
    const auto moved = [](const glm::vec3& by) { return glm::translate(glm::mat4(1.0f), by); };
    glm::mat4 broken = identity;
    // Column 3 of a glm matrix is the translation, so this spoils its x.
    broken[3][0] = nan;
    struct Row
    {
        const char* name;
        quint32 flags;
        glm::vec3 position;
        glm::mat4 matrix;
        glm::vec2 expected;
    };
    // Usable positions convert as x = 50 + 50 * px and y = 50 - 50 * py: (-0.5, 0.5) gives (25,
    // 25). One bad component sends both to the centre, so the NaN row does not keep y = 75. In the
    // last row 1e38 is finite, but 50 times as much exceeds the largest float, about 3.4e38, so
    // the result has to be checked and not only the input.
    const Row rows[] = {
        {"vectors", 3, glm::vec3(-0.5f, -0.5f, 0.0f), identity, {25.0f, 75.0f}},
        {"NaN vector", 3, glm::vec3(nan, -0.5f, 0.0f), identity, {50.0f, 50.0f}},
        {"older matrix", 1, glm::vec3(0.0f), moved(glm::vec3(-0.5f, 0.5f, 0.0f)), {25.0f, 25.0f}},
        {"older NaN matrix", 1, glm::vec3(0.0f), broken, {50.0f, 50.0f}},
        {"older matrix past float range in percent",
         1,
         glm::vec3(0.0f),
         moved(glm::vec3(1e38f, 0.0f, 0.0f)),
         {50.0f, 50.0f}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        WriteFile(Path("placed.mivoScene"), RootFile([&](SceneChunkWriter& root) {
                      RawNote(root, row.flags, row.position, row.matrix, [](SceneChunkWriter& note) {
                          RawNoteData(note, [](SceneChunkWriter& data) { data.WriteStringChunk(0xFF001102, "Old"); });
                      });
                  }));
        // A full load replaces the document, so the note of the previous row is gone and exactly
        // one is expected.
        ASSERT_TRUE(Load(*m_pInstance, "placed.mivoScene"));
        const std::vector<NoteNode*> notes = Notes(m_pInstance->GetSceneImpl().GetRoot());
        ASSERT_EQ(notes.size(), 1u);
        EXPECT_EQ(Place(*notes[0])->GetValue(), row.expected);
        EXPECT_TRUE(notes[0]->GetVisibilityParameter()->GetValue());
        EXPECT_EQ(notes[0]->GetTextParameter()->GetValue(), "Old");
        EXPECT_TRUE(notes[0]->HasPicture());
    }
}

// Reads a file into a document that already has a node. The notes must join it with all their
// values but with ids of their own.
TEST_F(SceneFileNoteTest, AnImportPutsTheNotesUnderTheRootWithNewIds)
{
    const std::vector<NoteNode*> notes = BuildTwoNotes(m_pInstance->GetSceneImpl());
    ASSERT_EQ(notes.size(), 2u);
    SavedBytes(*m_pInstance, "import.mivoScene");

    const std::unique_ptr<CoreInstance> target = NewInstance();
    Scene& scene = target->GetSceneImpl();
    scene.GetRoot().CreateChildNode(QStringLiteral("Existing"), SceneElementNode, true);
    // False asks for an import, which keeps the present content instead of replacing it.
    ASSERT_TRUE(Load(*target, "import.mivoScene", false));

    // The existing node and the two notes. The file's own root does not become a node.
    ASSERT_EQ(scene.GetRoot().GetChildren().size(), 3);
    EXPECT_EQ(scene.GetRoot().GetChildren()[0]->GetName(), "Existing");
    const std::vector<NoteNode*> copies = Notes(scene.GetRoot());
    ASSERT_EQ(copies.size(), 2u);
    for (size_t index = 0; index < 2; ++index)
        ExpectSameNote(*notes[index], *copies[index], false);
    // An import leaves the file's styles out: the first note's is unknown here.
    EXPECT_EQ(copies[0]->GetCurrentStyle(), scene.GetCalloutStyleManagerImpl().GetDefaultStyle());
    // Only the second note is compared in size, because it uses the default style in both
    // documents. The first is painted here in another style than in its source.
    EXPECT_EQ(copies[1]->GetContentSize(), notes[1]->GetContentSize());
}

// Pastes a note and a mesh into a document that lacks the note's style. The note must keep its own
// percent placement and fall back to the default style for display.
TEST_F(SceneFileNoteTest, ACopiedNoteKeepsItsPlacementAndShowsTheDefaultStyleWhereItsStyleIsUnknown)
{
    Scene& source = m_pInstance->GetSceneImpl();
    auto* holder = qobject_cast<Node*>(source.GetRoot().CreateChildNode("Holder", SceneElementNode, true));
    // A world transform that would shift, turn and enlarge an ordinary child when copied out of
    // this holder.
    holder->SetTransform(glm::vec3(3.0f, 4.0f, 5.0f), glm::vec3(0.0f, 0.0f, 40.0f), glm::vec3(2.0f));
    const std::vector<NoteNode*> notes = BuildTwoNotes(source, holder);
    ASSERT_EQ(notes.size(), 2u);
    NoteNode* note = notes[0];
    // Pasted beside a mesh, the pasted nodes are moved to land on the target: the note must not care.
    auto* mesh = qobject_cast<MeshNode*>(source.GetRoot().CreateChildNode("Mesh", SceneElementMeshNode, true));
    FillLine(*static_cast<Geometry*>(mesh->AddGeometry(nullptr)), 30);

    const std::unique_ptr<CoreInstance> other = NewInstance();
    Scene& scene = other->GetSceneImpl();
    scene.GetRoot().PasteNodes(VelmoraSceneSaver().SaveNodes({note, mesh}));

    ASSERT_EQ(scene.GetRoot().GetChildren().size(), 2);
    auto* pasted = qobject_cast<NoteNode*>(scene.GetRoot().GetChildren()[0]);
    ASSERT_TRUE(pasted);
    EXPECT_NE(pasted->GetId(), note->GetId());
    EXPECT_EQ(Place(*pasted)->GetValue(), glm::vec2(25.0f, 75.0f));
    EXPECT_EQ(pasted->GetTextParameter()->GetValue(), note->GetTextParameter()->GetValue());
    EXPECT_EQ(pasted->GetRenderingPriorityParameter()->GetValue(), -3);
    EXPECT_EQ(pasted->GetUrlParameter()->GetValue(), note->GetUrlParameter()->GetValue());
    // The id stays as it was although no listed style has it. Only the choice and the style in use
    // fall back to the default.
    EXPECT_EQ(pasted->GetStyleChoice().GetStyleId(), note->GetStyleChoice().GetStyleId());
    EXPECT_EQ(pasted->GetStyleParameter()->GetValue(), 0);
    EXPECT_EQ(pasted->GetCurrentStyle(), scene.GetCalloutStyleManagerImpl().GetDefaultStyle());
    ASSERT_TRUE(pasted->HasPicture());
    // The source was painted with font size 40, so the same text in the default style must come
    // out lower.
    EXPECT_LT(pasted->GetContentSize().y, note->GetContentSize().y);
    EXPECT_EQ(scene.GetCalloutStyleManagerImpl().GetStyleCount(), 0u) << "nothing is made for the unknown style";
}

// Each row breaks one rule in an otherwise well-formed file and names the error expected. The
// first rows and the last put a chunk in the wrong place, the others end a chunk before its value
// does.
TEST_F(SceneFileNoteTest, MisplacedOrShortNoteChunksAreRefusedAndTheDocumentStays)
{
    // The body is captured by reference, which holds because the whole file is built before the
    // call returns.
    const auto inNote = [](const std::function<void(SceneChunkWriter&)>& body) {
        return RootFile([&](SceneChunkWriter& root) { RawNote(root, 3, glm::vec3(0.0f), glm::mat4(1.0f), body); });
    };
    const auto inNoteData = [&](const std::function<void(SceneChunkWriter&)>& body) {
        return inNote([&](SceneChunkWriter& note) { RawNoteData(note, body); });
    };
    // The note data itself is well-formed, so the kind of node around it is the only reason to
    // refuse it.
    const auto noteDataIn = [](quint32 nodeId) {
        return RootFile([&](SceneChunkWriter& root) {
            RawNode(root, nodeId, "Holder", [](SceneChunkWriter& node) { RawNoteData(node); });
        });
    };
    ExpectRefusedKeepingTheDocument({
        {"note data in a plain node", noteDataIn(0xFF000401), "Invalid note chunk location."},
        {"note data in a callout node", noteDataIn(0xFF000406), "Invalid note chunk location."},
        {"a text running past its data", inNoteData([](SceneChunkWriter& data) {
             data.BeginChunk(0xFF001102);
             // Declares 10 bytes of text, but only 5 follow before the chunk's data ends.
             data.WriteUint16(10);
             data.WriteBytes(QByteArray("short"));
             data.EndChunkData();
             data.EndChunk();
         }),
         "Read string error: unexpected end of chunk data."},
        {"a priority of 2 bytes", inNoteData([](SceneChunkWriter& data) {
             data.BeginChunk(0xFF000B01);
             // Two bytes where the reader takes a 32-bit number.
             data.WriteUint16(1);
             data.EndChunkData();
             data.EndChunk();
         }),
         "Read uint32 error: unexpected end of chunk data."},
        {"a priority in the note's node chunk",
         inNote([](SceneChunkWriter& note) { note.WriteUint32Chunk(0xFF000B01, 2); }),
         "Invalid rendering priority chunk location."},
    });
}

// Calls the reading function directly with the root as its target, which gets past the location
// check that a whole file meets first. The function has to test the node's type itself.
TEST_F(SceneFileNoteTest, NoteDataReadIntoAnotherKindOfNodeIsRefused)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    SceneChunkWriter out(&buffer);
    RawNoteData(out);
    TestDocument document;
    Scene& scene = document.GetSceneImpl();
    SceneChunkReader reader(buffer.data());
    // ReadNoteData works inside a chunk that is already open, so the test has to open it first.
    ASSERT_EQ(reader.OpenChunk(), 0xFF001101u);
    sSceneReading reading(reader);
    reading.scene = &scene;
    EXPECT_EQ(ErrorText([&] { ReadNoteData(reading, &scene.GetRoot()); }), "Note reading error.");
}

// Saves a small file with two notes and tries to load damaged copies of it into a separate
// document.
TEST_F(SceneFileNoteTest, DamagedCopiesOfATwoNoteFileNeverCrashTheReader)
{
    Scene& source = m_pInstance->GetSceneImpl();
    for (const char* name : {"One", "Two"}) {
        auto* note = qobject_cast<NoteNode*>(source.GetRoot().CreateChildNode(name, SceneElementNoteNode, true));
        ASSERT_TRUE(note);
        // One letter: every read paints the note, and the default text's larger label made most of the time.
        note->GetTextParameter()->SetValueNoUndo(QString::fromLatin1(name).left(1));
        // A priority other than 0 is needed for its chunk to be written at all, so that damage can
        // reach it too.
        note->GetRenderingPriorityParameter()->SetValueNoUndo(1);
        note->GetActionTypeParameter()->SetValueNoUndo(TapActionLink);
        note->OnParameterChanged(154);
    }
    const QByteArray small = SavedBytes(*m_pInstance, "small.mivoScene");
    TestDocument document;
    const sDamagedLoads loads = LoadDamagedCopies(small, Path("damaged.mivoScene"), document.GetSceneImpl());
    EXPECT_EQ(loads.truncated, 0);
    // Keeps the test from passing when nothing was counted, which the zero expected above would
    // allow.
    EXPECT_GT(loads.changed, 0);
}
