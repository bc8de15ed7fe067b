/*
 * Keeps the panels' hooks in a multimap, whose order, by slot and then by registration, is the
 * order of closing and listing. Either hook may be empty; that panel is then passed over.
 */
#include "scenes/editor/panels.h"

void PanelRegistry::add(PanelSlot slot, Panel panel) {
    m_panels.emplace(slot, std::move(panel));
}

void PanelRegistry::closeAll() const {
    for (const auto& [slot, panel] : m_panels)
        if (panel.close) panel.close();
}

void PanelRegistry::close(PanelSlot slot) const {
    const auto [first, last] = m_panels.equal_range(slot);
    for (auto it = first; it != last; ++it)
        if (it->second.close) it->second.close();
}

QStringList PanelRegistry::openPanels() const {
    QStringList names;
    for (const auto& [slot, panel] : m_panels)
        if (panel.isOpen && panel.isOpen()) names.append(panel.name);
    return names;
}
