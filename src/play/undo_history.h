// The undo and redo steps of the play on the field: each step keeps the state of the play before
// (undo) or after (redo) it, newest first, at most `limit` undo steps, the oldest falling off.
// States are opaque bytes (the editor encodes the field); the history owns its copies, which
// share their data when the same state is kept twice.
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <QByteArray>
#include <vector>

class UndoHistory {
public:
    static constexpr int kDefaultLimit = 100;

    explicit UndoHistory(int limit = kDefaultLimit) : m_limit(limit > 0 ? limit : 1) {}

    // An edit changed the play from `before` to `after`: one undo step, unless nothing changed.
    // A new step drops the redo steps. True when a step was kept.
    bool record(const QByteArray& before, const QByteArray& after);

    // A step that spans several edits (a route drawn from its first touch to its tip): `open`
    // keeps the state before the first, `close` records the step once the last has ended.
    // Opening an open step keeps the first state; closing a closed one does nothing.
    void open(const QByteArray& before);
    bool close(const QByteArray& after);
    bool isOpen() const { return m_open.has_value(); }
    // The step is open and `now` differs from the state it began with.
    bool changedSinceOpen(const QByteArray& now) const { return m_open && *m_open != now; }

    // The state to go back to, or nothing when there is no step; `current` becomes a redo step.
    std::optional<QByteArray> undo(const QByteArray& current);
    // The state to go forward to, or nothing; `current` becomes an undo step.
    std::optional<QByteArray> redo(const QByteArray& current);

    // A new play on the field: no steps, none open.
    void clear();
    // Every kept state, the open one too, replaced by what `change` makes of it.
    void rewrite(const std::function<QByteArray(const QByteArray&)>& change);

    int undoDepth() const { return static_cast<int>(m_undo.size()); }
    int redoDepth() const { return static_cast<int>(m_redo.size()); }
    int limit() const { return m_limit; }
    // The bytes of every kept state, each shared state once.
    qsizetype bytes() const;

private:
    void pushUndo(const QByteArray& state);

    int m_limit;
    std::deque<QByteArray> m_undo;  // the newest at the back
    std::vector<QByteArray> m_redo;
    std::optional<QByteArray> m_open;
};
