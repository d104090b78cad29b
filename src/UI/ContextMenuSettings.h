#pragma once

class PreferencesStore;

// The switches that decide which optional instruments a capture's context menu
// (and the Tools menu) offers. Nothing is cached: every read asks the store, so
// a change shows the next time a menu is built. This is the only place that
// registers these keys' defaults.
class ContextMenuSettings {
public:
    static ContextMenuSettings& shared();  // over PreferencesStore::shared()

    // Registers the six switches, all off, in `store`'s registration domain.
    explicit ContextMenuSettings(PreferencesStore& store);

    bool showMagnify() const;
    void setShowMagnify(bool value);
    bool showFilters() const;
    void setShowFilters(bool value);
    bool showRulers() const;
    void setShowRulers(bool value);
    bool showColorPicker() const;
    void setShowColorPicker(bool value);
    bool showGhostMode() const;
    void setShowGhostMode(bool value);
    // Stored for the settings file's sake; no menu or window reads it.
    bool showNeonBorder() const;
    void setShowNeonBorder(bool value);

private:
    void registerDefaults();

    PreferencesStore& defaults_;
};
