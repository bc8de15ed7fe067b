/*
 * Prints two kinds of developer output through consolePrint: the tree of display objects under a
 * group, and memory figures on a timer. Both printPlayerGroup overloads end in dumpGroup, which
 * walks the children depth-first and asks an optional callback for facts the display layer doesn't
 * hold. MemoryMonitor has its timeline call report at an interval; the timer id it keeps is its
 * whole running state, with 0 for stopped.
 */
#include "platform/display_debug.h"

#include <QFile>

#include "platform/pictures.h"
#include "shell/debug.h"

namespace debug {

namespace {

// Calls itself for a child that is a group, right after that child's own line, so a nested group's
// block appears between its line and the next sibling's.
void dumpGroup(const platform::Group& group, const FactsOf& facts) {
    consolePrint(QStringLiteral("\nGroup ") + group.identity() + QStringLiteral(" has ") +
                 QString::number(group.numChildren()) + QStringLiteral(" children"));
    for (int i = 0; i < group.numChildren(); ++i) {
        const platform::DisplayObject* child = group.child(i);
        QString line = QStringLiteral("Child #") + QString::number(i + 1);
        // A negative count marks an object without points; zero is still printed.
        if (child->numPoints() >= 0)
            line += QStringLiteral(", has ") + QString::number(child->numPoints()) +
                    QStringLiteral(" points");
        // Calling an empty std::function would throw, so without a callback the facts are
        // default-made and both optionals stay empty.
        const ChildFacts extra = facts ? facts(*child) : ChildFacts{};
        if (extra.newPoints)
            line += QStringLiteral(", has ") + QString::number(*extra.newPoints) +
                    QStringLiteral(" new points");
        if (extra.owner)
            line += QStringLiteral(", its owner is object ") + extra.owner->identity +
                    QStringLiteral(" which has ") + QString::number(extra.owner->numPoints) +
                    QStringLiteral(" points and ") + QString::number(extra.owner->newPoints) +
                    QStringLiteral(" New Points");
        const auto* childGroup = qobject_cast<const platform::Group*>(child);
        if (childGroup != nullptr)
            line += QStringLiteral(" is a Display Group ") + child->identity();
        consolePrint(line);
        if (childGroup != nullptr) dumpGroup(*childGroup, facts);
    }
}

// Resident memory of the process in bytes; 0 where the system does not tell.
qint64 residentBytes() {
    // Files under /proc report a size of zero, so the text is read in one go instead of by size.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) {
            // simplified() collapses the padding: "VmRSS:   51200 kB" splits into three parts, and
            // 51200 * 1024 gives 52428800 bytes.
            const QList<QByteArray> parts = line.simplified().split(' ');
            if (parts.size() >= 2) return parts[1].toLongLong() * 1024;
        }
    }
    return 0;
}

}  // namespace

void printPlayerGroup(const platform::Group& group, const FactsOf& facts) {
    dumpGroup(group, facts);
}

void printPlayerGroup(const QString& identity,
                      const std::vector<std::pair<QString, const platform::Group*>>& groups,
                      const FactsOf& facts) {
    consolePrint(QStringLiteral("\nThis object has an id: ") + identity);
    for (const auto& [name, group] : groups) {
        // A named slot may be empty; it is passed over without a line.
        if (group == nullptr) continue;
        consolePrint(QStringLiteral("Found a group named ") + name + QStringLiteral(" with id ") +
                     group->identity());
        dumpGroup(*group, facts);
    }
}

void MemoryMonitor::start(double intervalMs) {
    // Without this, a second start would overwrite the id of a timer that still runs, and nothing
    // could cancel it.
    stop();
    m_timer = m_timeline.performWithDelay(
        intervalMs, [this] { report(); }, 0);
}

// May be called at any time, also twice or before start; the destructor relies on that, because
// the timer's callback holds this.
void MemoryMonitor::stop() {
    if (m_timer == 0) return;
    m_timeline.cancel(m_timer);
    m_timer = 0;
}

void MemoryMonitor::report() const {
    consolePrint(QStringLiteral("Memory Usage: ") + QString::number(residentBytes() / 1024) +
                 QStringLiteral(" KB"));
    consolePrint(QStringLiteral("Texture Memory Usage: ") +
                 QString::number(m_pictures.textureBytes() / 1024) + QStringLiteral(" KB\n"));
}

// The monitor can't be copied or moved; returning the fresh temporary builds it directly in the
// caller's variable.
MemoryMonitor monitorMemoryUsage(runtime::Timeline& timeline, const platform::Pictures& pictures) {
    return MemoryMonitor(timeline, pictures);
}

}  // namespace debug
