#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A label that offers a folder tree as a cascading menu: one submenu per subfolder,
    one item per matching file, the current one ticked. Items are numbered depth-first
    in menu order (a folder's subfolders, then its own files), which is also the order
    selectNext() and selectPrevious() walk, wrapping around.

    Paths handed in and out are relative to the root folder with backslash separators
    (the stored form on every platform), or absolute for files outside it. The label's
    listeners hear only a choice made in the menu; the select and set calls never
    notify. Message thread only. */
class OstrelOptionMenuTree : public juce::Label
{
public:
    explicit OstrelOptionMenuTree (const juce::String& name);

    void mouseDown (const juce::MouseEvent&) override;

    /** Space and Return open the menu, as a click does. */
    bool keyPressed (const juce::KeyPress&) override;

    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    /** Rescans the folder and shows the menu (its own modal loop); a choice is
        carried out when it closes. */
    void showMenu();

    virtual void setRootFolder (const juce::String& path);
    virtual void setCurrentItem (const juce::String& relativePath);
    virtual void selectIndex (int id);
    virtual void setIncludeSubfolders (bool shouldInclude);
    virtual void setWildcard (const juce::String& pattern);
    virtual juce::String getCurrentPath();
    virtual int getCurrentIndex();
    virtual juce::String getItemPath (int index);
    virtual juce::String getItemName (int index);
    virtual int getNextItemId();
    virtual void selectNext();
    virtual void selectPrevious();

    /** Rescans the folder tree into fresh menus; true when the current path was found. */
    bool rebuildMenu();

    /** Carries out a choice from the menu, as a click does once the menu closes. */
    virtual void itemChosen (int id);

    /** The root menu of the last rebuild, or nothing. */
    const juce::PopupMenu* getRootMenu() const;

protected:
    /** Shows the menu once the current message has been handled. */
    void showMenuSoon();

    /** Fills the menu of one folder after those of its subfolders; returns its index. */
    int buildFolderMenu (const juce::File& folder, bool isRoot, bool& found);

    /** The file a relative or absolute path names. */
    juce::File fileFor (const juce::String& path) const;

    /** The relative form of a full path inside the root folder. */
    juce::String relativePathOf (const juce::String& fullPath) const;

    juce::OwnedArray<juce::PopupMenu> menus;
    int menuCount = 0;
    int nextItemId = 1;
    juce::StringArray itemPaths;
    juce::StringArray itemNames;
    juce::String rootFolder;
    juce::String lastChosenPath;
    juce::String currentPath;
    int currentIndex = 0;
    juce::String wildcard { "*" };
    bool includeSubfolders = true;

private:
    int buildFolderMenu (const juce::File& folder, bool isRoot, bool& found, juce::StringArray& realAncestors);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OstrelOptionMenuTree)
};
