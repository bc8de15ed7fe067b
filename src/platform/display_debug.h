// Developer dumps of the display tree and the memory monitor, printed by the console printer.
// The monitor owns its repeating timer and stops it when it goes.
#pragma once

#include <QString>
#include <utility>
#include <vector>

#include "platform/display.h"
#include "runtime/timeline.h"

namespace platform {
class Pictures;
}

namespace debug {

// What a route-like owner of a line reports about its points.
struct PointOwner {
    QString identity;
    int numPoints = 0;
    int newPoints = 0;
};

// Extra facts a dump shows about one child (its point counts and owner), if any.
struct ChildFacts {
    std::optional<int> newPoints;
    std::optional<PointOwner> owner;
};
using FactsOf = std::function<ChildFacts(const platform::DisplayObject&)>;

void printPlayerGroup(const platform::Group& group, const FactsOf& facts = {});
// An object that is not a group: its identity, then every named group it holds.
void printPlayerGroup(const QString& identity,
                      const std::vector<std::pair<QString, const platform::Group*>>& groups,
                      const FactsOf& facts = {});

class MemoryMonitor {
public:
    MemoryMonitor(runtime::Timeline& timeline, const platform::Pictures& pictures)
        : m_timeline(timeline), m_pictures(pictures) {}
    ~MemoryMonitor() { stop(); }
    MemoryMonitor(const MemoryMonitor&) = delete;
    MemoryMonitor& operator=(const MemoryMonitor&) = delete;

    void start(double intervalMs = 1000);
    void stop();
    bool isRunning() const { return m_timer != 0; }
    // One report: the app's resident memory and the pictures' memory.
    void report() const;

private:
    runtime::Timeline& m_timeline;
    const platform::Pictures& m_pictures;
    runtime::Id m_timer = 0;
};

MemoryMonitor monitorMemoryUsage(runtime::Timeline& timeline, const platform::Pictures& pictures);

}  // namespace debug
