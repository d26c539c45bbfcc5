#pragma once

// Helpers for tests that use the editor as a person does: in a real window (an X
// server, Xvfb under CI), with mouse events delivered through the window's peer so
// that hit testing, modal blocking and JUCE's click logic all take part.

#include "XErrors.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

namespace guitest
{
/** Runs the message loop for a while (timers, async updates, triggerClick). */
inline void pump (int milliseconds = 50)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

/** The child (at any depth) with a component name, of a type. */
template <typename Type = juce::Component>
Type* find (juce::Component& parent, const juce::String& name)
{
    for (auto* child : parent.getChildren())
    {
        if (child->getName() == name)
            if (auto* typed = dynamic_cast<Type*> (child))
                return typed;

        if (auto* found = find<Type> (*child, name))
            return found;
    }

    return nullptr;
}

/** The first child (at any depth) of a type. */
template <typename Type>
Type* findFirst (juce::Component& parent)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* typed = dynamic_cast<Type*> (child))
            return typed;

        if (auto* found = findFirst<Type> (*child))
            return found;
    }

    return nullptr;
}

/** A top-level window holding a component, as a host holds the editor. */
class TestWindow
{
public:
    explicit TestWindow (juce::Component& c) : content (c)
    {
        ignoreXErrors();
        content.setTopLeftPosition (40, 40);
        content.addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
        content.setVisible (true);
        content.toFront (true);
        pump (150);
    }

    ~TestWindow()
    {
        if (content.isOnDesktop())
            content.removeFromDesktop();
    }

    juce::ComponentPeer& peer() const
    {
        auto* p = content.getPeer();
        EXPECT_NE (p, nullptr);
        return *p;
    }

private:
    juce::Component& content;
};

/** Mouse input through the peer of the window a component lives in. */
class Mouse
{
public:
    /** Positions are in the coordinates of `c`. */
    void move (juce::Component& c, juce::Point<float> at) { send (c, at, {}); }

    void press (juce::Component& c, juce::Point<float> at)
    {
        send (c, at, {});
        send (c, at, juce::ModifierKeys::leftButtonModifier);
    }

    void drag (juce::Component& c, juce::Point<float> to) { send (c, to, juce::ModifierKeys::leftButtonModifier); }

    void release (juce::Component& c, juce::Point<float> at) { send (c, at, {}); }

    void click (juce::Component& c, juce::Point<float> at)
    {
        press (c, at);
        release (c, at);
        pump (10);
    }

    void click (juce::Component& c) { click (c, c.getLocalBounds().getCentre().toFloat()); }

    void doubleClick (juce::Component& c, juce::Point<float> at)
    {
        click (c, at);
        click (c, at);
    }

private:
    void send (juce::Component& c, juce::Point<float> at, juce::ModifierKeys buttons)
    {
        auto* peer = c.getPeer();
        ASSERT_NE (peer, nullptr) << c.getName() << " is not in a window";
        const auto inPeer = peer->getComponent().getLocalPoint (&c, at);
        time += 20;
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, inPeer, buttons,
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, time);
    }

    juce::int64 time = juce::Time::currentTimeMillis();
};

/** Where screenshots go: the build folder. */
inline juce::File screenshotFolder()
{
    auto folder = juce::File (DALVUNE_TEST_OUTPUT_DIR).getChildFile ("screenshots");
    folder.createDirectory();
    return folder;
}

inline bool writePng (const juce::Image& image, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    return out.openedOk() && png.writeImageToStream (image, out);
}

/** The component as it shows on screen, children and overlays included. */
inline juce::Image snapshot (juce::Component& c, float scale = 1.0f)
{
    return c.createComponentSnapshot (c.getLocalBounds(), true, scale);
}

/** The top-level popup menu window that is open, or nothing. */
inline juce::Component* openMenuWindow()
{
    auto& desktop = juce::Desktop::getInstance();

    for (int i = desktop.getNumComponents(); --i >= 0;)
        if (auto* c = desktop.getComponent (i); c != nullptr && c->getName() == "menu" && c->isVisible())
            return c;

    return nullptr;
}

/** A picture of a component with an open menu drawn where it shows on screen. */
inline juce::Image snapshotWithMenu (juce::Component& c, juce::Component& menu)
{
    const auto area = c.getScreenBounds().getUnion (menu.getScreenBounds());
    juce::Image picture (juce::Image::ARGB, area.getWidth(), area.getHeight(), true);
    juce::Graphics g (picture);
    g.drawImageAt (snapshot (c), c.getScreenX() - area.getX(), c.getScreenY() - area.getY());
    g.drawImageAt (snapshot (menu), menu.getScreenX() - area.getX(), menu.getScreenY() - area.getY());
    return picture;
}

/** Runs `action` from inside the next modal loop (a synchronous menu), once. */
class InsideModalLoop : private juce::Timer
{
public:
    explicit InsideModalLoop (std::function<void()> a) : action (std::move (a)) { startTimer (100); }
    ~InsideModalLoop() override { stopTimer(); }

    bool ran() const noexcept { return done; }

private:
    void timerCallback() override
    {
        if (openMenuWindow() == nullptr)
            return;

        stopTimer();
        done = true;
        action();
    }

    std::function<void()> action;
    bool done = false;
};

/** Presses keys in the open menu: Down n times then Return picks the nth item
    (separators are skipped), Escape dismisses. */
inline void pressKeysInMenu (int downs, bool pick)
{
    auto* menu = openMenuWindow();

    if (menu == nullptr)
        return;

    for (int i = 0; i < downs; ++i)
        menu->keyPressed (juce::KeyPress (juce::KeyPress::downKey));

    menu->keyPressed (juce::KeyPress (pick ? juce::KeyPress::returnKey : juce::KeyPress::escapeKey));
}

/** ARGB of a pixel. */
inline juce::uint32 argb (const juce::Image& image, int x, int y)
{
    return image.getPixelAt (x, y).getARGB();
}
} // namespace guitest
