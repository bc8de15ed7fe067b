/*
 * Moves encoded play states between an undo stack, a redo stack and one pending start state. Undo
 * and redo each pop a state and push the caller's current one onto the other stack, so the caller
 * must pass what is on the field now and then show what it gets back.
 */
#include "play/undo_history.h"

#include <set>
#include <utility>

bool UndoHistory::record(const QByteArray& before, const QByteArray& after) {
    if (before == after) return false;
    pushUndo(before);
    m_redo.clear();
    return true;
}

void UndoHistory::open(const QByteArray& before) {
    if (!m_open) m_open = before;
}

bool UndoHistory::close(const QByteArray& after) {
    if (!m_open) return false;
    // Emptied before recording, so the step is closed even when nothing changed.
    const QByteArray before = *std::exchange(m_open, std::nullopt);
    return record(before, after);
}

std::optional<QByteArray> UndoHistory::undo(const QByteArray& current) {
    if (m_undo.empty()) return std::nullopt;
    QByteArray state = std::move(m_undo.back());
    m_undo.pop_back();
    m_redo.push_back(current);
    return state;
}

std::optional<QByteArray> UndoHistory::redo(const QByteArray& current) {
    if (m_redo.empty()) return std::nullopt;
    QByteArray state = std::move(m_redo.back());
    m_redo.pop_back();
    // Not done through record, which would drop the redo steps still to come.
    pushUndo(current);
    return state;
}

void UndoHistory::clear() {
    m_undo.clear();
    m_redo.clear();
    m_open.reset();
}

void UndoHistory::rewrite(const std::function<QByteArray(const QByteArray&)>& change) {
    for (QByteArray& state : m_undo) state = change(state);
    for (QByteArray& state : m_redo) state = change(state);
    if (m_open) m_open = change(*m_open);
}

qsizetype UndoHistory::bytes() const {
    std::set<const char*> counted;
    qsizetype total = 0;
    const auto add = [&](const QByteArray& state) {
        // Copies of a QByteArray share one buffer, so its address identifies a shared state; equal
        // bytes in separate buffers count separately.
        if (counted.insert(state.constData()).second) total += state.size();
    };
    for (const QByteArray& state : m_undo) add(state);
    for (const QByteArray& state : m_redo) add(state);
    if (m_open) add(*m_open);
    return total;
}

void UndoHistory::pushUndo(const QByteArray& state) {
    m_undo.push_back(state);
    while (static_cast<int>(m_undo.size()) > m_limit) m_undo.pop_front();
}
