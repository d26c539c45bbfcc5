/*
 * Scans a folder tree into nested popup menus and keeps lists of the files' paths and names beside
 * them. Each scan renumbers everything, so an id holds only until the next one. Ids start at 1
 * because a dismissed popup menu returns 0; the file with a given id sits at position id - 1 in
 * both lists. showMenu() rescans, runs the menu and passes the result to itemChosen(), which may
 * notify listeners. selectIndex() and the stepping calls use the lists of the last scan and stay
 * silent.
 */
#include "OstrelOptionMenuTree.h"

#include "PresetLibrary.h"

namespace
{
// A preset library is a handful of folders; this only stops a hostile tree.
constexpr int maxFolderDepth = 32;

/** A folder's entries in the order a Windows file system lists them: by name, without
    regard to case. Other systems list in no useful order. */
juce::Array<juce::File> listed (const juce::File& folder, int whatToLookFor, const juce::String& pattern)
{
    // Searches this one level only; buildFolderMenu() does the descending, since each folder needs
    // a menu of its own.
    auto entries = folder.findChildFiles (whatToLookFor, false, pattern, juce::File::FollowSymlinks::yes);
    std::stable_sort (entries.begin(), entries.end(), [] (const juce::File& a, const juce::File& b) {
        return a.getFileName().compareIgnoreCase (b.getFileName()) < 0;
    });
    return entries;
}
} // namespace

OstrelOptionMenuTree::OstrelOptionMenuTree (const juce::String& name)
    : juce::Label (name, juce::String()),
      rootFolder (juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getFullPathName())
{
    setEditable (false, false, false);
    setWantsKeyboardFocus (false);
    setJustificationType (juce::Justification::centred);
}

// Takes effect at the next rebuild. A path that is not absolute empties the root, and
// rebuildMenu() then returns false and leaves the earlier menus as they were.
void OstrelOptionMenuTree::setRootFolder (const juce::String& path)
{
    // The root is a folder of this system, kept in its own form; only paths below it
    // take the stored backslash form.
    rootFolder = juce::File::isAbsolutePath (path) ? juce::File (path).getFullPathName() : juce::String();
}

void OstrelOptionMenuTree::setIncludeSubfolders (bool shouldInclude) { includeSubfolders = shouldInclude; }
void OstrelOptionMenuTree::setWildcard (const juce::String& pattern) { wildcard = pattern; }
juce::String OstrelOptionMenuTree::getCurrentPath() { return currentPath; }
int OstrelOptionMenuTree::getCurrentIndex() { return currentIndex; }
juce::String OstrelOptionMenuTree::getItemPath (int index) { return itemPaths[index]; }
juce::String OstrelOptionMenuTree::getItemName (int index) { return itemNames[index]; }
int OstrelOptionMenuTree::getNextItemId() { return nextItemId; }

const juce::PopupMenu* OstrelOptionMenuTree::getRootMenu() const
{
    // A folder's menu is finished after those of its subfolders, so the root's is the last one
    // counted.
    return menuCount > 0 ? menus[menuCount - 1] : nullptr;
}

juce::File OstrelOptionMenuTree::fileFor (const juce::String& path) const
{
    return PresetLibrary::resolveIn (juce::File (rootFolder), path);
}

juce::String OstrelOptionMenuTree::relativePathOf (const juce::String& fullPath) const
{
    return PresetLibrary::toPathIn (juce::File (rootFolder), juce::File (fullPath));
}

bool OstrelOptionMenuTree::rebuildMenu()
{
    if (rootFolder.isEmpty())
        return false;

    bool found = false;
    buildFolderMenu (juce::File (rootFolder), true, found);
    return found;
}

int OstrelOptionMenuTree::buildFolderMenu (const juce::File& folder, bool isRoot, bool& found)
{
    juce::StringArray realAncestors;
    return buildFolderMenu (folder, isRoot, found, realAncestors);
}

// Numbers menus and items from the bottom up. Take a root with a folder A, holding a1 and a2, and
// a file r: A fills menu 0 with ids 1 and 2 and returns 0, then the root fills menu 1 with A as a
// submenu and r as id 3. That leaves menuCount at 2 and nextItemId at 4. Subfolders must be done
// before this folder touches menus[menuCount], because each of them uses that slot and moves the
// count on.
int OstrelOptionMenuTree::buildFolderMenu (const juce::File& folder, bool isRoot, bool& found, juce::StringArray& realAncestors)
{
    if (isRoot)
    {
        itemPaths.clear();
        itemNames.clear();
        menuCount = 0;
        nextItemId = 1;
        menus.clear();
    }

    if (includeSubfolders)
    {
        // A link back to a folder on the way down would nest menus without end.
        const auto real = PresetLibrary::followLinks (folder);
        // A folder that can't be resolved is entered under its own path, so the removal further
        // down has an entry to take off.
        realAncestors.add (real.has_value() ? real->getFullPathName() : folder.getFullPathName());

        juce::Array<int> childMenus;
        juce::StringArray childNames;

        for (const auto& subfolder : listed (folder, juce::File::findDirectories, "*"))
        {
            const auto realChild = PresetLibrary::followLinks (subfolder);

            // The list includes the root, so a folder at level 32 gets no submenus. Only folders
            // on the way down are compared, so a link to a folder elsewhere in the tree is
            // followed and its files appear twice.
            if (realAncestors.size() >= maxFolderDepth || ! realChild.has_value()
                || realAncestors.contains (realChild->getFullPathName()))
                continue;

            childMenus.add (buildFolderMenu (folder.getChildFile (subfolder.getFileName()), false, found, realAncestors));
            childNames.add (subfolder.getFileName());
        }

        // Gives the list back as the caller had it; otherwise a finished folder would pass for an
        // ancestor of its siblings.
        realAncestors.removeRange (realAncestors.size() - 1, 1);

        while (menus.size() <= menuCount)
            menus.add (new juce::PopupMenu());

        for (int i = 0; i < childMenus.size(); ++i)
            menus[menuCount]->addSubMenu (childNames[i], *menus[childMenus[i]]);
    }
    else if (isRoot)
    {
        menus.add (new juce::PopupMenu());
    }

    while (menus.size() <= menuCount)
        menus.add (new juce::PopupMenu());

    const auto current = fileFor (currentPath).getFullPathName();

    for (const auto& file : listed (folder, juce::File::findFiles, wildcard))
    {
        const bool ticked = file.getFullPathName() == current;

        if (ticked)
        {
            found = true;
            // Set only on a match. Otherwise the id from before the scan remains, which is why
            // setCurrentItem() reads it only when rebuildMenu() returns true.
            currentIndex = nextItemId;
        }

        menus[menuCount]->addItem (nextItemId, file.getFileName(), true, ticked);
        itemPaths.set (nextItemId - 1, file.getFullPathName());
        itemNames.set (nextItemId - 1, file.getFileNameWithoutExtension());
        ++nextItemId;
    }

    ++menuCount;
    return menuCount - 1;
}

void OstrelOptionMenuTree::mouseDown (const juce::MouseEvent&) { showMenu(); }

bool OstrelOptionMenuTree::keyPressed (const juce::KeyPress& key)
{
    if (! key.isKeyCode (juce::KeyPress::spaceKey) && ! key.isKeyCode (juce::KeyPress::returnKey))
        return false;

    showMenuSoon();
    return true;
}

void OstrelOptionMenuTree::showMenuSoon()
{
    // The menu runs its own loop: not from inside a key or accessibility callback.
    juce::MessageManager::callAsync ([safeThis = juce::Component::SafePointer<OstrelOptionMenuTree> (this)] {
        if (safeThis != nullptr)
            safeThis->showMenu();
    });
}

std::unique_ptr<juce::AccessibilityHandler> OstrelOptionMenuTree::createAccessibilityHandler()
{
    // A screen reader hears the title, the current item's name as the value, and can
    // open the menu.
    struct CurrentItem : public juce::AccessibilityTextValueInterface
    {
        explicit CurrentItem (juce::Label& l) : label (l) {}
        bool isReadOnly() const override { return true; }
        juce::String getCurrentValueAsString() const override { return label.getText(); }
        void setValueAsString (const juce::String&) override {}
        juce::Label& label;
    };

    return std::make_unique<juce::AccessibilityHandler> (
        *this, juce::AccessibilityRole::comboBox,
        juce::AccessibilityActions().addAction (juce::AccessibilityActionType::press, [this] { showMenuSoon(); }),
        juce::AccessibilityHandler::Interfaces { std::make_unique<CurrentItem> (*this) });
}

void OstrelOptionMenuTree::showMenu()
{
    // The result is ignored on purpose: the menu opens even when the current file is not in it,
    // just without a tick.
    rebuildMenu();

    if (menus.isEmpty() || menuCount == 0)
        return;

    // The editor may be closed while the menu is open.
    juce::Component::SafePointer<OstrelOptionMenuTree> safeThis (this);
    // Messages handled while the menu is open may rebuild the tree and delete its menus; this copy
    // outlives them.
    juce::PopupMenu menu (*menus[menuCount - 1]);
    const int result = menu.showMenu (juce::PopupMenu::Options().withTargetComponent (this));

    if (safeThis != nullptr && result > 0)
        itemChosen (result);
}

void OstrelOptionMenuTree::itemChosen (int id)
{
    if (id <= 0 || id > itemPaths.size())
        return;

    currentIndex = id;
    currentPath = relativePathOf (itemPaths[id - 1]);

    // In the first case the listeners run while the label still shows the old text, though the
    // path and index are already new; the label is then set silently so that they hear the choice
    // once. In the second, a Label notifies only when its text changes: choosing "Lead" again
    // reloads it if the label reads "Lead*" and does nothing if it reads "Lead".
    if (currentPath != lastChosenPath)
    {
        // A different file: the listeners load it even if its name reads the same.
        callChangeListeners();
        lastChosenPath = currentPath;
        setText (itemNames[id - 1], juce::dontSendNotification);
    }
    else
    {
        // The same file again: only worth reloading when the label shows something
        // else (its modified mark).
        setText (itemNames[id - 1], juce::sendNotificationSync);
    }
}

void OstrelOptionMenuTree::selectIndex (int id)
{
    if (id <= 0 || id > nextItemId - 1 || itemPaths.isEmpty() || itemPaths[0].isEmpty())
        return;

    currentIndex = id;
    currentPath = relativePathOf (itemPaths[id - 1]);
    setText (itemNames[id - 1], juce::dontSendNotification);
}

void OstrelOptionMenuTree::selectNext()
{
    // With three items, 3 wraps to 1, and 0 (nothing current yet) also goes to 1. With no items,
    // selectIndex() refuses the 1.
    selectIndex (currentIndex < nextItemId - 1 ? currentIndex + 1 : 1);
}

void OstrelOptionMenuTree::selectPrevious()
{
    // Both 1 and 0 go to the last id; with no items that is 0, which selectIndex() refuses.
    selectIndex (currentIndex > 1 ? currentIndex - 1 : nextItemId - 1);
}

void OstrelOptionMenuTree::setCurrentItem (const juce::String& relativePath)
{
    currentPath = PresetLibrary::normalise (relativePath);

    // A path that is not found stays current, and the label shows the file name taken from it.
    if (rebuildMenu())
        setText (itemNames[currentIndex - 1], juce::dontSendNotification);
    else
        setText (currentPath.isEmpty() ? juce::String() : fileFor (currentPath).getFileNameWithoutExtension(),
                 juce::dontSendNotification);
}
