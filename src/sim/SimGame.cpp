/*
 * Plays one whole game without a screen: deal a tray, let the bot place its pieces, deal again
 * when the tray is empty, and stop when nothing fits or the tray cap is reached. The setup holds
 * the read-only data that games share, a Game object holds what changes, and the tally gathers
 * counts per rule across games. Rule counts are grouped in passes, which are closed when the next
 * one starts or the game ends. An optional log records trays and drops, from which a replay script
 * can be written.
 */
#include "sim/SimGame.h"

#include <algorithm>
#include <cassert>

#include "core/ScoreController.h"
#include "engine/Random.h"
#include "supply/Dealer.h"

namespace Tolm::Sim {

namespace {

// Gives the number of angles when the shape lacks this one; the caller must check for that.
size_t AngleIndex(const BlockSpawnData& record, BlockAngle angle) {
    const auto& angles = record.availableAngles.get();
    return size_t(std::find(angles.begin(), angles.end(), angle) - angles.begin());
}

struct SlotPiece {
    const Footprint* footprint = nullptr;
    GridElementType type = GridElementType::Gray;
    GridCoordinate first;  // the piece's first square, where a drop aims
};

// One game's own state: the dealer with fresh shape records, the board, the tray and the
// pass bookkeeping of the rule in force.
class Game {
public:
    Game(const SimSetup& setup, uint64_t seed, Tally& tally, GameLog* log)
        : m_Setup(setup), m_Random(seed), m_Tally(tally), m_Log(log) {
        m_Dealer.SetRules(setup.rules());
        m_Dealer.SetRecords(setup.records());
        // Colours start at 1; each one in play gets an entry before the first deal.
        for (int type = 1; type <= setup.inputs().colourCount; ++type) m_Colours[GridElementType(type)] = 0;
        m_PassHighest.assign(setup.records().size(), 0);
        m_Result.seed = seed;
    }

    GameResult Play(BotKind bot, int32_t maxTrays) {
        m_Dealer.BeginFirstTray();
        // No slot has the number -1, so the first tray is dealt without showing the board to the
        // dealer.
        DealTray(-1);
        while (true) {
            TrayFootprints tray{};
            for (size_t slot = 0; slot < tray.size(); ++slot) tray[slot] = m_Tray[slot].footprint;
            const std::optional<BotMove> move = ChooseMove(bot, m_Board, tray);
            if (!move) break;
            Place(*move);
            if (std::none_of(m_Tray.begin(), m_Tray.end(), [](const SlotPiece& p) { return p.footprint; })) {
                // Checked only once a tray has been placed in full, so a capped game is not a
                // loss, and even a cap of 0 lets one tray be played.
                if (m_Result.trays >= maxTrays) {
                    m_Result.capped = true;
                    break;
                }
                DealTray(m_Dealer.BeginTray(m_Random));
            }
        }
        // The pass still open has not been tallied yet; without this its counts would be lost.
        EndPass();
        if (!m_Result.capped) {
            const std::optional<size_t> rule = RuleInForce();
            m_Result.lossRule = rule ? int32_t(*rule) : -1;
            if (rule)
                ++m_Tally.rules[*rule].losses;
            else
                ++m_Tally.lossesWithoutRule;
        }
        return m_Result;
    }

private:
    std::optional<size_t> RuleInForce() const {
        return m_Dealer.currentSpawnRule() ? m_Dealer.currentSpawnRuleIndex() : std::nullopt;
    }

    // A rule's pass starts when it comes into force or its start turn comes round again.
    void NotePass() {
        const std::optional<size_t> rule = RuleInForce();
        // A roadmap can return to the start of the rule already in force. The rule index alone
        // would not show that, and two passes would be counted as one.
        const bool startTurn = rule && m_Dealer.spawnedCount() == m_Setup.rules()[*rule].startTurn;
        if (rule == m_PassRule && !startTurn) return;
        // Must come before the fill below, because closing the old pass reads the highest counts.
        EndPass();
        m_PassRule = rule;
        std::fill(m_PassHighest.begin(), m_PassHighest.end(), 0);
        if (rule) ++m_Tally.rules[*rule].passes;
    }

    void EndPass() {
        if (!m_PassRule) return;
        RuleTally& tally = m_Tally.rules[*m_PassRule];
        const SpawnByTurnRule& rule = m_Setup.rules()[*m_PassRule];
        const auto& records = m_Setup.records();
        for (size_t i = 0; i < records.size(); ++i) {
            const int32_t limit = rule.GetSpawnLimitById(records[i].id);
            if (limit == -1) continue;
            // With a limit of 2, a highest count of 3 adds 3 here and one to both counters below;
            // a count of exactly 2 adds to the first of them only. Shapes without a limit are
            // skipped.
            tally.countedPerPass[i] += m_PassHighest[i];
            tally.passesAtLimit[i] += m_PassHighest[i] >= limit;
            tally.passesOverLimit[i] += m_PassHighest[i] > limit;
        }
        // Makes a second call harmless: with no open pass there is nothing to count.
        m_PassRule.reset();
    }

    // The pass is settled before the first pick, so this tray's pieces count towards the new one.
    // `fitSlot` is the one slot whose pick gets to see the board.
    void DealTray(int fitSlot) {
        NotePass();
        ++m_Result.trays;
        DealtTray dealt{m_Dealer.spawnedCount(), m_Result.score, {}};
        bool bestFit = false;
        for (int slot = 0; slot < TRAY_SLOT_COUNT; ++slot) {
            // Read before the pick, so the piece is credited to the rule in force when it was
            // chosen.
            const std::optional<size_t> rule = RuleInForce();
            const DealtPiece piece = m_Dealer.PickPiece(slot, slot == fitSlot ? &m_Board : nullptr, m_Colours,
                                                        m_Setup.inputs().colourCount, m_Random);
            assert(piece.record && "the catalogue is checked before a run");
            // The record lies in the dealer's own array, so its distance from the start is its
            // index. The setup's footprints and the tallies use the same index, which needs both
            // record lists in the same order.
            const size_t index = size_t(piece.record - m_Dealer.records().data());
            const std::vector<GridCoordinate>& squares = m_Setup.SquaresOf(index, piece.angle);
            // Counts the squares dealt during the game and is not lowered when lines clear. It is
            // updated here so that the next slot's pick already sees this piece.
            m_Colours[piece.type] += int(squares.size());
            m_Dealer.RecordDeal(*piece.record, piece.angle);
            bestFit = bestFit || piece.bestFit;
            m_Tray[size_t(slot)] = {m_Setup.FootprintOf(index, piece.angle), piece.type,
                                    squares.empty() ? GridCoordinate{} : squares.front()};
            dealt.pieces[size_t(slot)] = {piece.record->id, int(piece.angle), int(piece.type)};
            if (rule) {
                ++m_Tally.rules[*rule].dealt[index];
                // Keeps the peak, since a count that drops again later in the pass would hide that
                // the limit was reached.
                m_PassHighest[index] = std::max(m_PassHighest[index], piece.record->spawnedCountOnARow);
            }
        }
        if (const std::optional<size_t> rule = RuleInForce()) {
            ++m_Tally.rules[*rule].trays;
            m_Tally.rules[*rule].bestFitTrays += bestFit;
        }
        m_Result.bestFitTrays += bestFit;
        if (m_Log) {
            m_Log->trays.push_back(dealt);
            // Opens the drop list for this tray, so that both lists share an index and Place can
            // append to the last one.
            m_Log->drops.emplace_back();
        }
    }

    // The slot must hold a piece, which ChooseMove ensures by passing over null footprints.
    void Place(const BotMove& move) {
        SlotPiece& piece = m_Tray[size_t(move.slot)];
        const CellBits squares = piece.footprint->SquaresAt(move.x, move.y);
        const CompletedLines lines = m_Board.LinesCompletedBy(squares);
        // Filling comes before clearing because the piece's own squares in a completed line must
        // go as well.
        m_Board.Fill(squares, piece.type);
        m_Board.Clear(lines.cells());
        // One point per square, then the points for the lines. Each step builds on the score just
        // stored, so both are capped.
        m_Result.score = SaturatingScore(piece.footprint->squareCount);
        m_Result.score = SaturatingScore(ScoreController::GetScoreByBrokenRowColCount(lines.count()));
        m_Result.lines += lines.count();
        ++m_Result.pieces;
        // The move names the anchor cell, while a replayed drop aims at the piece's first square:
        // anchor (3, 2) with first square (1, 0) is logged as (4, 2).
        if (m_Log) m_Log->drops.back().push_back({move.slot, move.x + piece.first.x, move.y + piece.first.y});
        // Emptying the slot marks the piece as placed; Play deals again once no slot has a
        // footprint. `piece` refers to the slot itself, so this has to come last.
        piece = {};
    }

    int32_t SaturatingScore(int points) const {
        // Added in 64 bits because a signed 32-bit overflow is undefined; at the maximum the score
        // just stays there.
        const int64_t sum = int64_t(m_Result.score) + points;
        return int32_t(std::min<int64_t>(sum, INT32_MAX));
    }

    const SimSetup& m_Setup;
    Random m_Random;
    Tally& m_Tally;
    GameLog* m_Log;
    Dealer m_Dealer;
    ColourCounts m_Colours;
    BoardState m_Board;
    std::array<SlotPiece, TRAY_SLOT_COUNT> m_Tray{};
    GameResult m_Result;
    std::optional<size_t> m_PassRule;
    std::vector<int32_t> m_PassHighest;  // by record: the highest limit count seen in the pass
};

}  // namespace

SimSetup::SimSetup(SpawnInputs inputs) : m_Inputs(std::move(inputs)) {
    m_Records = BuildSpawnRecords(m_Inputs.catalogue, m_Inputs.fitIds);
    for (const BlockSpawnData& record : m_Records) {
        // Footprints are stored in the order of the records and of each record's angles, the two
        // indexes by which FootprintOf finds them.
        std::vector<Footprint>& byAngle = m_Footprints.emplace_back();
        for (BlockAngle angle : record.availableAngles)
            byAngle.push_back(Footprint::Of(record.GetChildrenCoordinatesByAngle(angle)));
    }
}

// The pointer leads into the setup, so the setup must outlive any tray that holds it. It is null
// for an unknown record or one without angles.
const Footprint* SimSetup::FootprintOf(size_t record, BlockAngle angle) const {
    if (record >= m_Records.size()) return nullptr;
    const size_t index = AngleIndex(m_Records[record], angle);
    // An angle the shape lacks reads its first squares, as the record's own lookup does.
    if (index >= m_Footprints[record].size())
        return m_Footprints[record].empty() ? nullptr : &m_Footprints[record][0];
    return &m_Footprints[record][index];
}

// Unlike FootprintOf this does not check the index, so `record` must be a valid one.
const std::vector<GridCoordinate>& SimSetup::SquaresOf(size_t record, BlockAngle angle) const {
    return m_Records[record].GetChildrenCoordinatesByAngle(angle);
}

void Tally::Reset(size_t ruleCount, size_t recordCount) {
    rules.assign(ruleCount, RuleTally{});
    for (RuleTally& rule : rules) {
        rule.dealt.assign(recordCount, 0);
        rule.countedPerPass.assign(recordCount, 0);
        rule.passesAtLimit.assign(recordCount, 0);
        rule.passesOverLimit.assign(recordCount, 0);
    }
    lossesWithoutRule = 0;
}

// Plain sums, so the order in which the threads' tallies are merged does not change the total. A
// tally with another number of rules is left out as a whole.
void Tally::Merge(const Tally& other) {
    if (rules.size() != other.rules.size()) return;
    auto add = [](std::vector<int64_t>& to, const std::vector<int64_t>& from) {
        for (size_t i = 0; i < to.size() && i < from.size(); ++i) to[i] += from[i];
    };
    for (size_t r = 0; r < rules.size(); ++r) {
        RuleTally& to = rules[r];
        const RuleTally& from = other.rules[r];
        to.trays += from.trays;
        to.bestFitTrays += from.bestFitTrays;
        to.passes += from.passes;
        to.losses += from.losses;
        add(to.dealt, from.dealt);
        add(to.countedPerPass, from.countedPerPass);
        add(to.passesAtLimit, from.passesAtLimit);
        add(to.passesOverLimit, from.passesOverLimit);
    }
    lossesWithoutRule += other.lossesWithoutRule;
}

GameResult PlayGame(const SimSetup& setup, BotKind bot, uint64_t seed, int32_t maxTrays, Tally& tally,
                    GameLog* log) {
    // A tally of the wrong size is emptied and sized here, losing what it held; one that fits
    // keeps adding up over many games. Only the number of rules is compared, so the record count
    // must already match.
    if (tally.rules.size() != setup.rules().size()) tally.Reset(setup.rules().size(), setup.records().size());
    return Game(setup, seed, tally, log).Play(bot, maxTrays);
}

// Needs the log and result of the same game. The lines starting with # carry the seed and the
// trays, with each piece as id/angle/type, so shape 12 at angle 0 in colour 3 reads "12/0/3".
std::string GameScript(const GameLog& log, const GameResult& result, BotKind bot) {
    std::string out = "# seed " + std::to_string(result.seed) + ", bot " + std::string(BotName(bot)) +
                      ": replay with tolm --headless --seed " + std::to_string(result.seed) +
                      " --script FILE\n";
    out += "until Playing\n";
    for (size_t t = 0; t < log.trays.size(); ++t) {
        const DealtTray& tray = log.trays[t];
        out += "# tray " + std::to_string(t + 1) + " turn " + std::to_string(tray.turn) + " score " +
               std::to_string(tray.scoreBefore) + ":";
        for (const DealtTray::Piece& piece : tray.pieces)
            out += " " + std::to_string(piece.id) + "/" + std::to_string(piece.angle) + "/" +
                   std::to_string(piece.type);
        out += "\n";
        // The placement glides and settles before the next drop or tray.
        for (const BotMove& drop : log.drops[t])
            out += "drop " + std::to_string(drop.slot) + " " + std::to_string(drop.x) + " " +
                   std::to_string(drop.y) + "\nwait 1\n";
    }
    out += "# end score " + std::to_string(result.score) +
           (result.capped ? ", stopped at the tray cap\n" : "\n");
    // A capped game stopped with moves possibly left, so its script must not wait for a loss.
    if (!result.capped) out += "until Lose 30\n";
    return out;
}

}  // namespace Tolm::Sim
