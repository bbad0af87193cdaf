/*
 * Checks how the board and the tray are turned into JSON text and back, first the documents alone,
 * then through the stored preferences. The document tests compare exact text and list what the
 * readers replace, skip or refuse. The board tests save, clear and load a real board, and check
 * that the shipped presets are usable starts. The tray tests do the same with the spawner, whose
 * counters are saved along with the pieces. Across both, text that cannot be read is logged,
 * replaced by a fresh start and left in storage as it was.
 */
#include "core/SavedGame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/BoardFixture.h"
#include "engine/Engine.h"
#include "engine/Json.h"
#include "engine/Logger.h"
#include "engine/Resources.h"
#include "services/Consts.h"
#include "services/PrefsUtils.h"
#include "supply/SpawnerFixture.h"

namespace Tolm {
// These two operators let gtest print an entry in a failed comparison. They stand in Tolm, beside
// the entry types, because gtest finds them by argument-dependent lookup.
inline std::ostream& operator<<(std::ostream& out, const BoardCellEntry& c) {
    return out << "{" << c.coordX << ", " << c.coordY << ", " << c.type << "}";
}
inline std::ostream& operator<<(std::ostream& out, const TraySlotEntry& s) {
    return out << "{\"" << s.id << "\", " << s.numberId << ", " << s.blockAngle << ", " << s.type << "}";
}
}  // namespace Tolm

namespace Tolm::Testing {
namespace {

using Json = nlohmann::ordered_json;

// ---- The documents on their own ----

TEST(BoardDocument, WrittenCompactlyColumnByColumnAndEmptyAsTheEmptyObject) {
    // An empty board drops the grid key altogether instead of writing an empty array. The last
    // case includes type 0, which is written like any other type and not taken for an empty cell.
    const std::pair<BoardDocument, const char*> cases[] = {
        {{}, "{}"},
        {{{{2, 7, 3}}}, R"({"grid":[{"coordX":2,"coordY":7,"type":3}]})"},
        {{{{0, 0, 1}, {0, 9, 0}, {9, 5, 8}}},
         R"({"grid":[{"coordX":0,"coordY":0,"type":1},{"coordX":0,"coordY":9,"type":0},)"
         R"({"coordX":9,"coordY":5,"type":8}]})"},
    };
    for (const auto& [document, text] : cases) {
        EXPECT_EQ(WriteBoardDocument(document), text);
        // The same table is read backwards, so each text must also give the document it came from.
        EXPECT_EQ(ReadBoardDocument(text), document) << text;
    }
}

TEST(BoardDocument, ReaderTakesDefaultsSkipsCellsOffTheBoardAndRefusesWhatIsNotABoard) {
    using Grid = std::vector<BoardCellEntry>;
    struct Case {
        const char* text;
        std::optional<Grid> grid;  // nullopt: not a board document
    };
    // A text is refused unless it parses to an object at the top level; inside one, faults are
    // handled field by field. A missing, null or wrongly typed field becomes 0, so true does not
    // count as 1. Fractions are cut toward zero: 2.9 gives 2, and the pair -0.5 and 9.5 gives cell
    // (0, 9), which is on the board. The range check has to come before narrowing to int:
    // 4294967296 is 2 to the 32nd, and cut to 32 bits it would pass as column 0.
    const Case cases[] = {
        {"", std::nullopt},
        {R"({"grid":[{"coordX":1)", std::nullopt},
        {"[]", std::nullopt},
        {R"("grid")", std::nullopt},
        {"[[[[[[[[[[[[1]]]]]]]]]]]]", std::nullopt},
        {"{}", Grid{}},
        {R"({"grid":{"coordX":1,"coordY":1,"type":1}})", Grid{}},
        {R"({"grid":[{"coordX":2,"coordY":7}]})", Grid{{2, 7, 0}}},
        {R"({"grid":[{"type":4}]})", Grid{{0, 0, 4}}},
        {R"({"grid":[{"coordX":"3","coordY":true,"type":null}]})", Grid{{0, 0, 0}}},
        {R"({"grid":[{"coordX":2.9,"coordY":3,"type":5}]})", Grid{{2, 3, 5}}},
        {R"({"grid":[{"coordX":-1,"coordY":0,"type":1},{"coordX":10,"coordY":0,"type":1},)"
         R"({"coordX":0,"coordY":10,"type":1},{"coordX":3,"coordY":4,"type":2}]})",
         Grid{{3, 4, 2}}},
        {R"({"grid":[{"coordX":4294967296,"coordY":0,"type":1},{"coordX":1,"coordY":-2147483649,"type":1},)"
         R"({"coordX":1e300,"coordY":1,"type":1},{"coordX":-0.5,"coordY":9.5,"type":2}]})",
         Grid{{0, 9, 2}}},
        {R"({"grid":[5,null,[1,2,3],{"coordX":1,"coordY":1,"type":1}]})", Grid{{1, 1, 1}}},
        // The reader keeps duplicates in order; loading them lets the later entry win.
        {R"({"grid":[{"coordX":1,"coordY":1,"type":1},{"coordX":1,"coordY":1,"type":2}]})",
         Grid{{1, 1, 1}, {1, 1, 2}}},
    };
    for (const Case& c : cases) {
        // A fresh capture for each text, so that an error logged for an earlier one cannot satisfy
        // the check below.
        Logger::ScopedCapture log;
        const std::optional<BoardDocument> document = ReadBoardDocument(c.text);
        ASSERT_EQ(document.has_value(), c.grid.has_value()) << c.text;
        if (document) {
            EXPECT_EQ(document->grid, *c.grid) << c.text;
        } else {
            EXPECT_FALSE(log.errors().empty()) << "refused without a log line: " << c.text;
        }
    }
}

TEST(TrayDocument, WrittenWithTheEmptySlotInItsOwnKeyOrder) {
    TrayDocument document;
    // Entries are listed as id, numberId, blockAngle, type. The default entry is the empty slot,
    // with -1 for both shape and type. The third entry has an empty id as well but is still
    // written as a piece, so the id does not decide which key order is used.
    document.blocks = {{"a", 5, 90, 3}, {}, {"", 12, 270, 6}};
    document.spawnedCount = 7;
    document.allBlockSpawnedCount = {0, 2, 1};
    document.lastSpawnedAngles = {0, 90, 180};
    const std::string text =
        R"({"blocks":[{"id":"a","blockAngle":90,"type":3,"numberId":5},)"
        R"({"id":"","numberId":-1,"blockAngle":0,"type":-1},)"
        R"({"id":"","blockAngle":270,"type":6,"numberId":12}],)"
        R"("spawnedCount":7,"allBlockSpawnedCount":[0,2,1],"lastSpawnedAngles":[0,90,180]})";
    EXPECT_EQ(WriteTrayDocument(document), text);
    EXPECT_EQ(ReadTrayDocument(text), document);
}

TEST(TrayDocument, ReaderTakesTheDocumentedDefaults) {
    struct Case {
        const char* text;
        TraySlotEntry slot;
    };
    // The default for numberId depends on what is wrong: absent or null gives 1, while a string or
    // a number too large for int gives 0. Angles other than the four quarter turns become 0, so
    // 360 is not wrapped and -90 is not turned into 270. An entry that is no object at all becomes
    // the empty slot.
    const Case cases[] = {
        {R"({"blocks":[{}]})", {"", 1, 0, 0}},
        {R"({"blocks":[{"id":null,"numberId":null,"blockAngle":null,"type":null}]})", {"", 1, 0, 0}},
        {R"({"blocks":[{"id":"x","numberId":4,"blockAngle":180,"type":-1}]})", {"x", 4, 180, -1}},
        {R"({"blocks":[{"id":7,"numberId":"4","blockAngle":"90","type":"2"}]})", {"", 0, 0, 0}},
        {R"({"blocks":[{"numberId":4,"blockAngle":45}]})", {"", 4, 0, 0}},
        {R"({"blocks":[{"numberId":4,"blockAngle":360}]})", {"", 4, 0, 0}},
        {R"({"blocks":[{"numberId":4,"blockAngle":-90}]})", {"", 4, 0, 0}},
        {R"({"blocks":[{"numberId":1e300}]})", {"", 0, 0, 0}},
        {R"({"blocks":[3]})", {"", -1, 0, -1}},
    };
    for (const Case& c : cases) {
        const std::optional<TrayDocument> document = ReadTrayDocument(c.text);
        ASSERT_TRUE(document) << c.text;
        // A bad entry is kept with defaults, unlike on the board, where it is skipped. The
        // position in the array is the slot number, so dropping one would shift the pieces after
        // it.
        ASSERT_EQ(document->blocks.size(), 1u) << c.text;
        EXPECT_EQ(document->blocks[0], c.slot) << c.text;
    }

    // Bad elements turn into 0 in place, for the same reason: each position belongs to one shape
    // record. The angle 45 is replaced just like the text.
    const std::optional<TrayDocument> counters = ReadTrayDocument(
        R"({"spawnedCount":"9","allBlockSpawnedCount":[3,"x",null],"lastSpawnedAngles":[90,45,"x"]})");
    ASSERT_TRUE(counters);
    EXPECT_TRUE(counters->blocks.empty());
    EXPECT_EQ(counters->spawnedCount, 0);
    EXPECT_EQ(counters->allBlockSpawnedCount, (std::vector<int>{3, 0, 0}));
    EXPECT_EQ(counters->lastSpawnedAngles, (std::vector<int>{90, 0, 0}));

    for (const char* notATray : {"", "{\"blocks\":[", "[]", "null", "3"}) {
        Logger::ScopedCapture log;
        EXPECT_FALSE(ReadTrayDocument(notATray)) << notATray;
        EXPECT_FALSE(log.errors().empty()) << notATray;
    }
}

// ---- The board's save and load ----

class SavedBoardTest : public BoardTest {
protected:
    std::vector<std::string> Rows() const { return RowsOfCells(*board); }
    // Writes the preference directly, so a test can plant text that SaveBoardData would not
    // produce.
    static void Store(std::string_view text) { PrefsUtils::SetString(Consts::PREFS_BOARD_SAVED_DATA, text); }
    static std::string Stored() {
        // The fallback text keeps a key that was never written apart from one that holds an empty
        // string.
        return PrefsUtils::GetString(Consts::PREFS_BOARD_SAVED_DATA.key, "<none>");
    }
};

// Rows run from the top of the board down, so the first string is y = 9 and the last is y = 0; the
// digit is the cell's type. The two 5s in the third string are therefore the cells (6, 7) and (7,
// 7).
const std::vector<std::string> MID_GAME = {
    "3.........",  //
    "..........",  //
    "......55..",  //
    "..........",  //
    "..........",  //
    "..........",  //
    "..........",  //
    "..........",  //
    "1.........",  //
    "2........8",  //
};

TEST_F(SavedBoardTest, SavedTextListsFilledCellsColumnByColumnAndRestoresTheSameBoard) {
    Fill(MID_GAME);
    board->SaveBoardData();
    const std::string text =
        R"({"grid":[{"coordX":0,"coordY":0,"type":2},{"coordX":0,"coordY":1,"type":1},)"
        R"({"coordX":0,"coordY":9,"type":3},{"coordX":6,"coordY":7,"type":5},{"coordX":7,"coordY":7,"type":5},)"
        R"({"coordX":9,"coordY":0,"type":8}]})";
    EXPECT_EQ(Stored(), text);
    EXPECT_EQ(board->GetBoardDataInString(), text);

    // Clearing the board does not touch the stored text, so the load below has something to
    // restore from.
    board->ClearElements();
    EXPECT_EQ(board->GetBoardDataInString(), "{}");
    board->LoadBoardData();
    EXPECT_EQ(Rows(), MID_GAME);
    EXPECT_EQ(board->GetBoardDataInString(), text);
    // LoadBoardData recounts the types after placing the cells: the two cells of type 5 are the 2
    // counted for Green.
    EXPECT_EQ(board->typeCountDictionary()[GridElementType::Yellow], 1);
    EXPECT_EQ(board->typeCountDictionary()[GridElementType::Green], 2);
    EXPECT_EQ(board->typeCountDictionary()[GridElementType::Orange], 1);
}

TEST_F(SavedBoardTest, StoredTextThatIsNotABoardStartsAnEmptyBoardAndStaysStored) {
    for (const char* text : {"", "{\"grid\":[{", "[{\"coordX\":1,\"coordY\":1,\"type\":1}]", "null"}) {
        board->ClearElements();
        board->typeCountDictionary()[GridElementType::Red] = 40;  // a stale count the recount replaces
        Store(text);
        Logger::ScopedCapture log;
        board->LoadBoardData();
        EXPECT_EQ(board->GetBoardDataInString(), "{}") << text;
        EXPECT_EQ(board->typeCountDictionary()[GridElementType::Red], 0) << text;
        // A failed load must not write anything back; the unreadable text stays until the next
        // save.
        EXPECT_EQ(Stored(), text);
        // Both sides must agree: an empty text simply means that nothing was saved and logs no
        // error, while the other three must log one.
        EXPECT_EQ(log.errors().empty(), std::string_view(text).empty()) << text;
    }
}

TEST_F(SavedBoardTest, DocumentNodeAddsToTheBoardLaterEntriesWinAndCountsWaitForTheRecount) {
    Fill({
        "..........",  //
        "..........",  //
        "..........",  //
        "..........",  //
        "..........",  //
        "..........",  //
        "..........",  //
        "..........",  //
        "..........",  //
        "44........",  //
    });
    // Counts the two cells of type 4 now, so that the check at the end can tell an old count from
    // a new one.
    board->ConfigureTypeCountCollection();
    // Cell (1, 0) changes from 4 to 2, and (5, 5) is set to 1 and then to 3. Column 12 is skipped,
    // and the entry without a type fills (5, 6) with type 0.
    board->LoadBoardDataByJsonNode(Json::parse(
        R"({"grid":[{"coordX":1,"coordY":0,"type":2},{"coordX":5,"coordY":5,"type":1},)"
        R"({"coordX":5,"coordY":5,"type":3},{"coordX":12,"coordY":5,"type":3},{"coordX":5,"coordY":6}]})"));
    EXPECT_EQ(Rows(), (std::vector<std::string>{
                          "..........",  //
                          "..........",  //
                          "..........",  //
                          ".....0....",  //
                          ".....3....",  //
                          "..........",  //
                          "..........",  //
                          "..........",  //
                          "..........",  //
                          "42........",  //
                      }));
    // One of the two cells now has another type, yet the count is still 2. Code that loads a node
    // this way has to recount afterwards, which LoadBoardData does by itself.
    EXPECT_EQ(board->typeCountDictionary()[GridElementType::Pink], 2) << "counted only by the recount";
    EXPECT_EQ(board->typeCountDictionary()[GridElementType::Red], 0);
}

// Each preset is a real starting position: a board document that loads without complaint, no
// line already complete (it could never clear), and room for every shape at every angle.
TEST_F(SavedBoardTest, PresetBoardsAreDistinctPlayableStartingPositions) {
    const std::optional<NewBlockSetting> catalogue = LoadBlockSettingResource();
    ASSERT_TRUE(catalogue);
    // Compares the boards as drawn rather than as text, so two presets that list the same cells in
    // a different order count as the same.
    std::set<std::vector<std::string>> seen;
    for (const char* name :
         {"Board_Master_2", "Board_Master_3", "Board_Master_4", "Board_Master_6", "Board_Master_7"}) {
        SCOPED_TRACE(name);
        const std::optional<std::string> text = E().resources().LoadText(name);
        ASSERT_TRUE(text);
        Logger::ScopedCapture log;
        const std::optional<BoardDocument> document = ReadBoardDocument(*text);
        ASSERT_TRUE(document);
        EXPECT_TRUE(log.errors().empty());
        std::set<std::pair<int, int>> cells;
        for (const BoardCellEntry& cell : document->grid) {
            // The reader keeps duplicates, and on the board the later one would silently win, so
            // they have to be caught here, in the document.
            EXPECT_TRUE(cells.insert({cell.coordX, cell.coordY}).second) << "listed twice: " << cell;
            // Type 0 is ruled out as well, because that is what the reader fills in when a preset
            // forgets the type.
            EXPECT_TRUE(cell.type >= 1 && cell.type <= COLOURS) << cell;
        }

        // Loading a node adds to what is already there, so without this the cells of the previous
        // preset would remain.
        board->ClearElements();
        board->LoadBoardDataByJsonNode(*ParseJson(*text));
        const std::vector<std::string> rows = Rows();
        EXPECT_FALSE(document->grid.empty());
        EXPECT_TRUE(seen.insert(rows).second) << "same board as an earlier preset";
        // One pass checks row i and column i together by swapping the two coordinates.
        for (int i = 0; i < GRID_SIZE; ++i) {
            bool rowFull = true, columnFull = true;
            for (int j = 0; j < GRID_SIZE; ++j) {
                rowFull = rowFull && board->GetElement(j, i)->isFilled();
                columnFull = columnFull && board->GetElement(i, j)->isFilled();
            }
            EXPECT_FALSE(rowFull) << "row " << i;
            EXPECT_FALSE(columnFull) << "column " << i;
        }
        // Each shape has to fit at each of its listed angles, so no first piece can be without a
        // place.
        for (const NewBlockData& shape : catalogue->blocks)
            for (const ChildrenCoordinateByAngle& turned : shape.childrenCoordinateByAngleList)
                EXPECT_TRUE(board->CheckIfAvailableForBlock(turned.childrenCoordinate))
                    << shape.name << " at " << int(turned.angle);
    }
}

// ---- The tray's save and load ----

class SavedTrayTest : public SpawnerTest {
protected:
    SavedTrayTest() { Initialize(); }

    static void Store(std::string_view text) { PrefsUtils::SetString(Consts::PREFS_BLOCK_SAVED_DATA, text); }
    static std::string Stored() {
        return PrefsUtils::GetString(Consts::PREFS_BLOCK_SAVED_DATA.key, "<none>");
    }

    // The keys stand in the order the writer uses for a piece, and ordered_json keeps them that
    // way.
    static Json Piece(int id, int angle, int type, const char* textId = "") {
        return {{"id", textId}, {"blockAngle", angle}, {"type", type}, {"numberId", id}};
    }
    // The empty slot has the same four keys, but numberId comes second, as in the written text.
    static Json EmptySlot() { return {{"id", ""}, {"numberId", -1}, {"blockAngle", 0}, {"type", -1}}; }

    // Empty slots are skipped, so an index here is not a slot number: pieces in slots 0 and 2 give
    // a list of two.
    std::vector<int> Angles() const {
        std::vector<int> out;
        for (int slot = 0; slot < 3; ++slot)
            if (const Block* block = spawner->GetBlock(slot)) out.push_back(int(block->blockAngle()));
        return out;
    }
    // Every shape record's counters, in catalogue order, as the spawner holds them.
    void SetCounters(int countBase, int angleStep) {
        for (size_t i = 0; i < spawner->blockSpawnDatas().size(); ++i) {
            spawner->blockSpawnDatas()[i].spawnedCountOnARow = countBase + int(i);
            // Evaluated from left to right, as ((i * angleStep) % 4) * 90. A step of 1 gives 0,
            // 90, 180, 270 and starts over, a step of 3 gives 0, 270, 180, 90, and a step of 0
            // leaves all angles at 0.
            spawner->blockSpawnDatas()[i].lastSpawnAngle = BlockAngle(int(i) * angleStep % 4 * 90);
        }
    }
    // Returns a copy, so a test can compare the counters before and after a load.
    std::vector<std::pair<int, int>> Counters() {
        std::vector<std::pair<int, int>> out;
        for (const BlockSpawnData& record : spawner->blockSpawnDatas())
            out.push_back({record.spawnedCountOnARow, int(record.lastSpawnAngle)});
        return out;
    }
};

TEST_F(SavedTrayTest, SlotEntriesFillTheTrayAndNeverLeaveItWithoutAPiece) {
    constexpr int FIRST_SHAPE = 1, LINE4 = 5, J4 = 12;
    struct Case {
        const char* what;
        Json blocks;
        Ids ids;
        std::vector<int> angles;
    };
    // Empty slots stay empty as long as one piece is in the tray. Only when all three are empty
    // does the last slot receive the first shape. An unknown shape number is also replaced by the
    // first shape, but the entry keeps its angle, as 99 at 90 shows. An entry without numberId
    // reads as 1, which is the first shape again.
    const Case cases[] = {
        {"pieces around an empty middle",
         Json::array({Piece(LINE4, 90, 3), EmptySlot(), Piece(J4, 270, 6)}),
         {LINE4, -1, J4},
         {90, 270}},
        {"all three empty", Json::array({EmptySlot(), EmptySlot(), EmptySlot()}), {-1, -1, FIRST_SHAPE}, {0}},
        {"empty last slot after a piece",
         Json::array({Piece(LINE4, 0, 1), EmptySlot(), EmptySlot()}),
         {LINE4, -1, -1},
         {0}},
        {"a shape no record has",
         Json::array({Piece(99, 90, 2), EmptySlot(), EmptySlot()}),
         {FIRST_SHAPE, -1, -1},
         {90}},
        {"entries without shape or angle",
         Json::array({Json{{"type", 2}}, Json::object(), EmptySlot()}),
         {FIRST_SHAPE, FIRST_SHAPE, -1},
         {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // An empty array is not a tray of empty slots: entries that are missing are dealt as new
        // pieces, so this gives three.
        spawner->LoadBlocksByJsonNode(Json{{"blocks", Json::array()}});  // a full tray to replace
        // Taken only after that tray is dealt, because dealt pieces do add to the counts while
        // loaded ones do not.
        const auto before = board->typeCountDictionary();
        spawner->LoadBlocksByJsonNode(Json{{"blocks", c.blocks}});
        EXPECT_EQ(TrayIds(), c.ids);
        EXPECT_EQ(Angles(), c.angles);
        EXPECT_EQ(board->typeCountDictionary(), before) << "loaded pieces are not counted";
        for (int slot = 0; slot < 3; ++slot) {
            const Block* block = spawner->GetBlock(slot);
            if (!block) continue;
            EXPECT_EQ(block->gameObject().localScale(), Vector3::zero()) << "shown only by the caller";
            EXPECT_LT(Vector3::Distance(block->gameObject().position(), Vector3(SlotWorldPosition(slot))),
                      1e-4f);
        }
    }
    // Slot 0 still holds the piece of the last case, whose entry gave nothing but type 2. The type
    // is kept although shape and angle were filled in.
    const Block* kept = spawner->GetBlock(0);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->typeData().type, GridElementType::Yellow);

    constexpr int SQUARE3 = 11;
    // Three pieces of one shape, so the free count of a single template shows whether all of them
    // came back. The shape differs from the one that the all-empty load puts in the last slot.
    spawner->LoadBlocksByJsonNode(
        Json{{"blocks", Json::array({Piece(SQUARE3, 0, 1), Piece(SQUARE3, 0, 2), Piece(SQUARE3, 0, 3)})}});
    spawner->LoadBlocksByJsonNode(Json{{"blocks", Json::array({EmptySlot(), EmptySlot(), EmptySlot()})}});
    EXPECT_EQ(E().pool().freeCount(Record(SQUARE3).pieceTemplate.name), 3)
        << "replaced pieces go back to the pool";
}

TEST_F(SavedTrayTest, MissingEntriesAreDealtAndCounted) {
    // Only slot 0 has an entry. The other two are missing, which is not the same as empty, so they
    // are dealt.
    spawner->LoadBlocksByJsonNode(Json{{"blocks", Json::array({Piece(5, 0, 1)})}});
    EXPECT_EQ(spawner->GetBlock(0)->numberId(), 5);
    EXPECT_NE(spawner->GetBlock(1), nullptr);
    EXPECT_NE(spawner->GetBlock(2), nullptr);
    // The counts are in cells, not pieces: dealt pieces of 4 and 9 cells would add up to 13. The
    // loaded piece in slot 0 must add nothing.
    int counted = 0;
    for (const auto& [type, count] : board->typeCountDictionary()) counted += count;
    EXPECT_EQ(counted, int(spawner->GetBlock(1)->relativeGridCoordinates().size() +
                           spawner->GetBlock(2)->relativeGridCoordinates().size()));
}

TEST_F(SavedTrayTest, SavedTextIsByteExactAndAnEmptyTrayIsStoredAsNone) {
    spawner->LoadBlocksByJsonNode(
        Json{{"blocks", Json::array({Piece(5, 90, 3, "a"), EmptySlot(), Piece(12, 270, 6)})}});
    spawner->SetSpawnedCount(7);
    // Gives each of the 20 records its own count, from 0 to 19, so a shifted or reordered array
    // would show in the text.
    SetCounters(0, 1);
    spawner->SaveBlocks();
    EXPECT_EQ(Stored(),
              R"({"blocks":[{"id":"a","blockAngle":90,"type":3,"numberId":5},)"
              R"({"id":"","numberId":-1,"blockAngle":0,"type":-1},)"
              R"({"id":"","blockAngle":270,"type":6,"numberId":12}],"spawnedCount":7,)"
              R"("allBlockSpawnedCount":[0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19],)"
              R"("lastSpawnedAngles":[0,90,180,270,0,90,180,270,0,90,180,270,0,90,180,270,0,90,180,270]})");
    EXPECT_EQ(spawner->GetBlockIdsInString(), "5,-1,12");

    EmptyTray();
    EXPECT_EQ(spawner->GetBlockIdsInString(), "-1,-1,-1");
    spawner->SaveBlocks();
    // With no piece left, an empty string is stored instead of three empty slots, so the counters
    // are not kept either.
    EXPECT_EQ(Stored(), "");
    // Set to 0 first, so the 1 expected below can only come from dealing a tray.
    spawner->SetSpawnedCount(0);
    spawner->LoadSavedBlocks();
    EXPECT_EQ(spawner->spawnedCount(), 1) << "no saved tray: the first tray of a game";
    const Ids dealt = TrayIds();
    EXPECT_EQ(std::count(dealt.begin(), dealt.end(), -1), 0);
}

TEST_F(SavedTrayTest, SavedTrayComesBackWithItsCountersAndSavesTheSameText) {
    SetRules({Everywhere(1, 100, {5, 7, 12})});
    spawner->SetSpawnedCount(4);
    spawner->SpawnAllNewBlocks();
    // The pointer is taken before RemoveBlock empties the slot, because afterwards GetBlock no
    // longer returns the piece and it still has to be handed to the pool.
    Block* placed = spawner->GetBlock(1);
    spawner->RemoveBlock(1);  // placed: the middle slot is empty
    E().pool().Despawn(&placed->gameObject());
    SetCounters(3, 3);
    spawner->SaveBlocks();
    const std::string text = Stored();
    const Ids ids = TrayIds();
    const std::vector<int> angles = Angles();
    const auto counters = Counters();

    spawner->Reset();
    // The text is stored after Reset and the counters are then overwritten with other values, so
    // counters that match below must have come from the loaded text.
    Store(text);
    SetCounters(0, 0);
    spawner->LoadSavedBlocks();
    // The count was set to 4 and SpawnAllNewBlocks added one. Loading a saved tray restores the 5
    // without counting another tray.
    EXPECT_EQ(spawner->spawnedCount(), 5);
    EXPECT_EQ(TrayIds(), ids);
    EXPECT_EQ(Angles(), angles);
    EXPECT_EQ(Counters(), counters);
    // Saving again must give the same bytes, which also covers whatever the separate checks above
    // do not compare.
    spawner->SaveBlocks();
    EXPECT_EQ(Stored(), text);
}

TEST_F(SavedTrayTest, CounterArraysOfAnotherLengthAreIgnored) {
    SetCounters(2, 1);
    const auto kept = Counters();
    // The arrays have 3 and 1 elements for 20 records, so neither can be matched to the catalogue
    // and both are left out as a whole. All three slots have an entry, so nothing has to be dealt.
    // The spawned count and the piece are still taken from the same text.
    Store(R"({"blocks":[{"id":"","blockAngle":0,"type":1,"numberId":3},{"numberId":-1},{"numberId":-1}],)"
          R"("spawnedCount":6,)"
          R"("allBlockSpawnedCount":[9,9,9],"lastSpawnedAngles":[90]})");
    spawner->LoadSavedBlocks();
    EXPECT_EQ(spawner->spawnedCount(), 6);
    EXPECT_EQ(spawner->GetBlock(0)->numberId(), 3);
    EXPECT_EQ(Counters(), kept);
}

TEST_F(SavedTrayTest, StoredTextThatIsNotATrayDealsTheFirstTrayAndStaysStored) {
    // One text is cut off, and the other two are valid JSON but not objects; all three must end in
    // the same way.
    for (const char* text : {"{\"blocks\":[{", "[1,2,3]", "\"tray\""}) {
        SCOPED_TRACE(text);
        spawner->Reset();
        Store(text);
        Logger::ScopedCapture log;
        spawner->LoadSavedBlocks();
        EXPECT_EQ(spawner->spawnedCount(), 1);
        // An unreadable tray is replaced by a full one, not by empty slots, so play can go on.
        EXPECT_TRUE(spawner->GetBlock(0) && spawner->GetBlock(1) && spawner->GetBlock(2));
        EXPECT_FALSE(log.errors().empty());
        EXPECT_EQ(Stored(), text);
    }
}

}  // namespace
}  // namespace Tolm::Testing
