// One feature of the play editor (the field, the bars, the side menus, players, routes, …): it
// owns its state, controls and panels and reacts to the frame's moments. The editor scene owns
// its features; a feature holds only the frame it was made for.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "scenes/editor/editor_frame.h"
#include "shell/json.h"

class EditorFeature {
public:
    explicit EditorFeature(EditorFrame& frame) : m_frame(frame) {}
    virtual ~EditorFeature() = default;
    EditorFeature(const EditorFeature&) = delete;
    EditorFeature& operator=(const EditorFeature&) = delete;

    // The moments, called by the frame on every feature. Features are told in the order of
    // the editor's feature list; hide and exit go in reverse order, so that a feature leaves
    // before the ones it builds on.

    // Builds the controls and panels into the frame's layers, registers the panels and the
    // externalEvent phases.
    virtual void create() {}
    // Every feature is built and the session document is open: the field can be filled.
    virtual void ready() {}
    // The editor is on screen.
    virtual void show() {}
    // The editor has been hidden (the run is rewound first); the field is written away and
    // what belongs to this editor instance goes.
    virtual void hide() {}
    virtual void suspend() {}
    virtual void exit() {}
    // The device was shaken (a run in progress is rewound first).
    virtual void shake() {}
    // Someone asked for the run to be rewound.
    virtual void rewindRequested(Rewind /*when*/) {}
    // resetTool ran: the tool state is already back to no tool.
    virtual void toolReset(const ToolReset& /*reset*/) {}
    // setEditable: the editing controls are shown opaque (true) or half transparent.
    virtual void editableChanged(bool /*editable*/) {}
    // enableTouches or disableTouches changed whether players react to touches.
    virtual void touchesChanged(bool /*enabled*/) {}
    // The title was refreshed.
    virtual void titleUpdated() {}

    // Adds this feature's part to the editor's state dump.
    virtual void dump(Json& /*state*/) const {}

protected:
    EditorFrame& frame() const { return m_frame; }

private:
    EditorFrame& m_frame;
};

// Makes one feature for an editor; the list of them, in order, is the editor's composition.
using EditorFeatureFactory = std::function<std::unique_ptr<EditorFeature>(EditorFrame&)>;
using EditorFeatureFactories = std::vector<EditorFeatureFactory>;

template <typename Feature>
EditorFeatureFactory makeEditorFeature() {
    return [](EditorFrame& frame) { return std::make_unique<Feature>(frame); };
}
