#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "play/undo_history.h"

namespace {

QByteArray state(int n) {
    return QByteArray("state ") + QByteArray::number(n);
}

// Runs a script of edits, undos and redos; each letter is one action, and the history's answer
// is compared with what a coach would expect to see on the field afterwards.
struct Coach {
    UndoHistory history;
    int field = 0;  // the state on the field
    int next = 1;   // the next new state an edit makes

    void edit() {
        const int after = next++;
        history.record(state(field), state(after));
        field = after;
    }
    bool undo() { return take(history.undo(state(field))); }
    bool redo() { return take(history.redo(state(field))); }

private:
    bool take(const std::optional<QByteArray>& restored) {
        if (!restored) return false;
        field = restored->mid(6).toInt();
        return true;
    }
};

// Two steps, one of them undone, and a step open: undo [1], redo [3], open 2.
UndoHistory ofEveryKind() {
    UndoHistory history;
    history.record(state(1), state(2));
    history.record(state(2), state(3));
    history.undo(state(3));
    history.open(state(2));
    return history;
}

}  // namespace

// Undo goes back through the states in reverse, redo forward again; a new edit drops the redo.
TEST(UndoHistory, UndoAndRedoWalkTheStatesBackAndForth) {
    struct Case {
        const char* actions;  // e = edit, u = undo, r = redo
        int field;
        int undoDepth;
        int redoDepth;
    };
    const Case cases[] = {
        {"eee", 3, 3, 0},     {"eeeu", 2, 2, 1},   {"eeeuu", 1, 1, 2},   {"eeeuuu", 0, 0, 3},
        {"eeeuuuu", 0, 0, 3}, {"eeeuur", 2, 2, 1}, {"eeeuurr", 3, 3, 0}, {"eeeuurrr", 3, 3, 0},
        {"eeuue", 3, 1, 0},   {"eueur", 2, 1, 0},  {"r", 0, 0, 0},       {"u", 0, 0, 0},
    };
    for (const Case& c : cases) {
        Coach run;
        for (const char* a = c.actions; *a != 0; ++a) {
            if (*a == 'e') run.edit();
            if (*a == 'u') run.undo();
            if (*a == 'r') run.redo();
        }
        EXPECT_EQ(run.field, c.field) << c.actions;
        EXPECT_EQ(run.history.undoDepth(), c.undoDepth) << c.actions;
        EXPECT_EQ(run.history.redoDepth(), c.redoDepth) << c.actions;
    }
}

TEST(UndoHistory, AnEditThatChangesNothingIsNoStep) {
    UndoHistory history;
    EXPECT_FALSE(history.record(state(1), state(1)));
    EXPECT_EQ(history.undoDepth(), 0);
    history.record(state(1), state(2));
    history.undo(state(2));
    // Nothing changed: the redo step stays.
    history.record(state(1), state(1));
    EXPECT_EQ(history.redoDepth(), 1);
}

// At most 100 undo steps: the oldest fall off, the newest 100 come back in order.
TEST(UndoHistory, KeepsTheNewestHundredSteps) {
    Coach run;
    for (int i = 0; i < 130; ++i) run.edit();
    EXPECT_EQ(run.history.undoDepth(), UndoHistory::kDefaultLimit);
    std::vector<int> seen;
    while (run.undo()) seen.push_back(run.field);
    ASSERT_EQ(seen.size(), 100u);
    EXPECT_EQ(seen.front(), 129);
    EXPECT_EQ(seen.back(), 30);
    // Redo walks all the way forward again; redoing pushes undo steps within the limit too.
    while (run.redo()) {
    }
    EXPECT_EQ(run.field, 130);
    EXPECT_EQ(run.history.undoDepth(), 100);
}

// A step spanning several edits keeps the state before the first one and ends at the last.
TEST(UndoHistory, AnOpenStepSpansEditsUntilClosed) {
    UndoHistory history;
    history.open(state(1));
    history.open(state(2));
    EXPECT_TRUE(history.isOpen());
    EXPECT_EQ(history.undoDepth(), 0);
    EXPECT_TRUE(history.close(state(3)));
    EXPECT_FALSE(history.isOpen());
    EXPECT_FALSE(history.close(state(4)));
    EXPECT_EQ(history.undoDepth(), 1);
    EXPECT_EQ(history.undo(state(3)), state(1));
    // A step that ends where it began is none.
    history.open(state(5));
    EXPECT_FALSE(history.close(state(5)));
    EXPECT_EQ(history.redoDepth(), 1);
}

TEST(UndoHistory, ClearForgetsEveryStep) {
    UndoHistory history = ofEveryKind();
    history.clear();
    EXPECT_EQ(history.undoDepth(), 0);
    EXPECT_EQ(history.redoDepth(), 0);
    EXPECT_FALSE(history.isOpen());
    EXPECT_FALSE(history.undo(state(2)));
    EXPECT_EQ(history.bytes(), 0);
}

// A state kept as an undo step and again as a redo step is counted once; a copy of the same
// bytes that does not share them is counted as its own.
TEST(UndoHistory, BytesCountSharedStatesOnce) {
    UndoHistory history;
    const QByteArray big(1000, 'x');
    const QByteArray small(10, 'y');
    history.record(big, small);
    history.record(small, big);  // edited back to the first state
    history.undo(big);           // undo [big], redo [big]: one shared copy
    EXPECT_EQ(history.bytes(), 1000);
    history.record(small, QByteArray(1000, 'x'));  // the redo goes, a new state comes in
    EXPECT_EQ(history.bytes(), 1010);
}

// Rewriting reaches every kept state, undo, redo and open alike, and keeps their order.
TEST(UndoHistory, RewriteChangesEveryKeptState) {
    UndoHistory history = ofEveryKind();
    int calls = 0;
    history.rewrite([&calls](const QByteArray& kept) {
        ++calls;
        return kept + "!";
    });
    EXPECT_EQ(calls, 3);
    EXPECT_TRUE(history.close(state(9)));  // the open state was "state 2!"
    EXPECT_EQ(history.undo(state(9)), state(2) + "!");
    EXPECT_EQ(history.undo(state(2)), state(1) + "!");
}
