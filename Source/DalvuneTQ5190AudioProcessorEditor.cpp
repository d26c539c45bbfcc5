/*
 * Draws the plug-in's scalable panel and ties its controls to the processor in both directions.
 * User actions arrive in the slider, button and label callbacks and go out as host gestures,
 * preset loads or channel calls. Changes come back through three atomic flags in the processor,
 * which a 20 ms timer clears before it copies the live values into the controls without
 * notification, so a refresh is not sent out again as an edit. Controls keep their bounds in
 * designed coordinates, and resized() scales them with a transform. The constructor starts the
 * timer last, once everything it touches exists, and the destructor stops it first.
 */
#include "DalvuneTQ5190AudioProcessorEditor.h"

#include "DalvuneTQ5190AudioProcessor.h"
#include "EditorSettings.h"
#include "FactoryPresets.h"
#include "ParameterTable.h"
#include "PresetLibrary.h"
#include "UserManual.h"
#include "gui/OstrelArtwork.h"

#include <cmath>
#include <iterator>

namespace
{
using Art = OstrelArtwork::Id;

/** Gives a widget its artwork at both sizes. */
template <typename Widget>
void giveArtwork (Widget& widget, Art art)
{
    // The widget gets both images at once, so a change of scale needs no new call here;
    // showCopyImage calls this again to swap a button's artwork.
    widget.setImage (OstrelArtwork::get (art), OstrelArtwork::get (art, true));
}
} // namespace

// Builds in a fixed order: controls, their starting values, the overlays above them, keyboard
// order, resizing, then the stored scale. setScale has to follow the creation of the children,
// because resized() gives a transform only to children that already exist.
DalvuneTQ5190AudioProcessorEditor::DalvuneTQ5190AudioProcessorEditor (DalvuneTQ5190AudioProcessor& p)
    : AudioProcessorEditor (p), audioProcessor (p)
{
    setLookAndFeel (&lookAndFeel);

    backgroundImage = OstrelArtwork::get (Art::frontPanel);
    backgroundHiRes = OstrelArtwork::get (Art::frontPanel, true);
    // This already runs resized(), before any control or the resize corner exists, which is why
    // resized() tests the corner for null.
    setSize (backgroundImage.getWidth(), backgroundImage.getHeight());

    // Controls, in z-order.
    auto addButton = [this] (auto& button, auto* created, std::optional<Art> art, juce::Rectangle<int> bounds) {
        // The button's unique_ptr takes over the raw pointer made in the call, so the caller must
        // not keep or delete it.
        button.reset (created);

        // Without artwork the button is still placed and clickable; the hot spot for the about box
        // relies on this.
        if (art)
            giveArtwork (*button, *art);

        button->setBounds (bounds);
        addAndMakeVisible (*button);
        // All buttons report to the one buttonClicked, which tells them apart by pointer.
        button->addListener (this);
    };

    // Bounds are x, y, width and height on the unscaled panel. At scale 2 this button still has
    // the bounds 4, 3, 60, 29, and its transform doubles what is seen.
    addButton (fileButton_, new Ostrel2StateKickButton ("fileButton_"), Art::fileButton, { 4, 3, 60, 29 });
    addButton (presetDecButton_, new Ostrel2StateKickButton ("presetDecButton_"), Art::arrowLeft, { 262, 3, 29, 29 });
    addButton (presetIncButton_, new Ostrel2StateKickButton ("presetIncButton_"), Art::arrowRight, { 291, 3, 29, 29 });

    presetMenu_ = std::make_unique<OstrelPresetMenu> ("presetMenu_");
    presetMenu_->setBounds (67, 3, 192, 26);
    addAndMakeVisible (*presetMenu_);
    presetMenu_->addListener (this);

    addButton (abButton_, new Ostrel2StateButton ("abButton_"), Art::abSwitch, { 105, 37, 37, 19 });
    addButton (abCopyButton_, new Ostrel2StateKickButton ("abCopyButton_"), Art::copyAToB, { 165, 33, 70, 24 });
    addButton (bypassButton_, new Ostrel4StateButton3PDT ("bypassButton_"), Art::footswitch, { 238, 357, 55, 96 });
    addButton (stereoOnButton_, new Ostrel2StateButton ("stereoOnButton_"), Art::stereoButton, { 265, 63, 53, 20 });

    auto addKnob = [this] (auto& knob, auto* created, Art art, juce::Rectangle<int> bounds) {
        // Ownership passes to the knob's unique_ptr here. The knob then reports to the slider
        // callbacks, where parameterOf must know it for its edits to reach the processor.
        knob.reset (created);
        giveArtwork (*knob, art);
        knob->setBounds (bounds);
        addAndMakeVisible (*knob);
        knob->addListener (this);
    };

    addKnob (reverbKnob_, new Ostrel2msLog25Knob ("reverbKnob_"), Art::knob, { 16, 122, 64, 64 });
    addKnob (toneKnob_, new OstrelKnob ("toneKnob_"), Art::knob, { 92, 122, 64, 64 });
    addKnob (wetLevelKnob_, new OstrelKnob ("wetLevelKnob_"), Art::knob, { 169, 122, 64, 64 });
    addKnob (dryLevelKnob_, new OstrelKnob ("dryLevelKnob_"), Art::knob, { 245, 122, 64, 64 });
    addKnob (reverbTypeKnob_, new OstrelDalvuneKnob ("reverbTypeKnob_"), Art::selector, { 8, 229, 159, 136 });

    // An invisible hot spot over the product name printed on the panel.
    addButton (aboutShowButton_, new Ostrel2StateKickButton ("aboutShowButton_"), std::nullopt, { 15, 379, 109, 58 });

    // The first editor a user ever opens brings the shipped presets into the library,
    // so the menu offers them like the user's own.
    FactoryPresets::installOnce();

    presetMenu_->setRootFolder (PresetLibrary::getPresetFolder().getFullPathName());
    presetMenu_->setWildcard (PresetLibrary::fileWildcard);
    // The path belongs to the active channel of the current program, so an editor opened on an
    // existing session shows that session's preset.
    presetMenu_->setCurrentItem (audioProcessor.getCurrentPresetPath());
    presetMenu_->setColour (juce::Label::textColourId, juce::Colours::black);

    // The controls start from the values the audio path plays. Anything above zero shows as on,
    // and dontSendNotification keeps this set-up from reaching buttonClicked and being written
    // back as a user's edit.
    bypassButton_->setToggleState (audioProcessor.getLiveValue (ParameterTable::onBypass) > 0.0f, juce::dontSendNotification);
    stereoOnButton_->setToggleState (audioProcessor.getLiveValue (ParameterTable::stereoOn) > 0.0f, juce::dontSendNotification);

    const std::pair<OstrelKnob*, int> rotaryKnobs[] = { { reverbKnob_.get(), ParameterTable::reverb },
                                                        { toneKnob_.get(), ParameterTable::tone },
                                                        { wetLevelKnob_.get(), ParameterTable::wetLevel },
                                                        { dryLevelKnob_.get(), ParameterTable::dryLevel } };

    for (auto [knob, index] : rotaryKnobs)
    {
        knob->setValue (audioProcessor.getLiveValue (index), juce::dontSendNotification);
        // A double-click puts these four knobs at 0.5. The type selector below is left out of the
        // list and gets no such value.
        knob->setDoubleClickReturnValue (true, 0.5);
    }

    // Steps of 0.25 from 0 to 1 give five values, one for each position added below. The range is
    // set before the value, because a slider fits a new value to the range it has at that moment.
    reverbTypeKnob_->setRange (0.0, 1.0, 0.25);

    for (int position = 0; position < 5; ++position)
        reverbTypeKnob_->addPosition (position * 16, position);

    reverbTypeKnob_->setValue (audioProcessor.getLiveValue (ParameterTable::reverbType), juce::dontSendNotification);

    // Overlays, hidden on top of the controls.
    aboutContainer_ = std::make_unique<OstrelSplashScreen> ("aboutContainer_");
    aboutContainer_->setTopLeftPosition (0, 0);
    // Added with addChildComponent, the overlay stays hidden until it is shown, and being added
    // after the controls it lies above them.
    addChildComponent (*aboutContainer_);

    // The browser gets plain pointers to the processor and the preset menu and owns neither, so
    // both must outlive it.
    savePresetBrowser_ = std::make_unique<OstrelPresetBrowser> ("savePresetBrowser_", PresetLibrary::getPresetFolder(),
                                                                PresetLibrary::fileWildcard, &audioProcessor, presetMenu_.get());
    overwritePresetComponent_ = std::make_unique<OstrelOverwriteComponent> ("overwritePresetComponent_", &audioProcessor, presetMenu_.get());
    alert_ = std::make_unique<OstrelAlertComponent> ("alert_");

    savePresetBrowser_->setBounds (0, 0, 325, 454);
    savePresetBrowser_->setRestoresParentModal (false);
    addChildComponent (*savePresetBrowser_);
    overwritePresetComponent_->setBounds (0, 0, 325, 454);
    overwritePresetComponent_->setRestoresParentModal (false);
    addChildComponent (*overwritePresetComponent_);
    alert_->setBounds (0, 0, 325, 454);
    alert_->setRestoresParentModal (false);
    addChildComponent (*alert_);

    setUpKeyboardAndAccessibility();

    // Larger sizes keep the designed proportions; the corner draws nothing until the
    // mouse is over it, so the panel shows only its artwork.
    setResizable (true, false);
    setResizeLimits (designedWidth, designedHeight, designedWidth * 2, designedHeight * 2);
    // Width and height can grow only together, so a scale taken from the width alone also fits the
    // height.
    getConstrainer()->setFixedAspectRatio ((double) designedWidth / (double) designedHeight);
    resizeCorner_ = std::make_unique<OstrelResizeCorner> ("resizeCorner_", this, getConstrainer());
    // Added before setScale below, so that the resize it causes also puts the corner in its place.
    addAndMakeVisible (*resizeCorner_);

    // Set before setScale, because resized() compares the scale with this value and starts the
    // countdown to a save when they differ.
    rememberedScale = EditorSettings::loadScale();
    setScale (rememberedScale);

    // The first tick refreshes everything from the processor.
    audioProcessor.presetChanged = true;
    // The timer looks at the other two flags only after it finds this one set, so it has to be
    // raised along with them.
    audioProcessor.parametersChanged = true;
    audioProcessor.channelChanged = true;
    presetRefreshPending = true;
    presetRefreshCount = 0;

    // The period also sets the length of waits counted in ticks: 25 ticks before a scale is saved
    // are 25 x 20 ms, half a second.
    startTimer (20);
}

DalvuneTQ5190AudioProcessorEditor::~DalvuneTQ5190AudioProcessorEditor()
{
    // No tick may run once the controls it reads and writes start to go.
    stopTimer();

    // A size changed less than half a second before closing is still waiting for its save, which
    // the stopped timer can no longer make.
    if (ticksUntilScaleIsSaved > 0)
        EditorSettings::saveScale (scale);

    // A host may close the window in the middle of a drag.
    for (int index = 0; index < ParameterTable::count; ++index)
        if (dragging[(size_t) index])
            audioProcessor.endParameterGesture (index);

    // The overlays point at the preset menu: they go first.
    aboutContainer_.reset();
    aboutShowButton_.reset();
    alert_.reset();
    overwritePresetComponent_.reset();
    savePresetBrowser_.reset();

    // The look-and-feel is a member of the editor, and JUCE requires that no component still uses
    // one when it is destroyed.
    setLookAndFeel (nullptr);
}

void DalvuneTQ5190AudioProcessorEditor::paint (juce::Graphics& g)
{
    // The background is painted by the editor itself, not by a child, so it does not get the
    // transform set in resized() and needs the same scale here.
    if (scale != 1.0f)
        g.addTransform (juce::AffineTransform::scale (scale));

    OstrelArtwork::drawWhole (g, backgroundImage, backgroundHiRes, 0, 0);
}

//==============================================================================
void DalvuneTQ5190AudioProcessorEditor::setUpKeyboardAndAccessibility()
{
    // What a screen reader calls each control, and the order Tab takes: reading order,
    // row by row. The bound controls read their values as the host shows them.
    setTitle ("Dalvune TQ5190");
    // Makes the editor the scope within which Tab moves, so that the explicit order given below
    // applies among its controls.
    setFocusContainerType (FocusContainerType::keyboardFocusContainer);
    setWantsKeyboardFocus (true);

    // clang-format off
    const std::pair<juce::Component*, const char*> controls[] = {
        { fileButton_.get(),       "File" },
        { presetMenu_.get(),       "Preset" },
        { presetDecButton_.get(),  "Previous Preset" },
        { presetIncButton_.get(),  "Next Preset" },
        { abButton_.get(),         "Channel B" },
        { abCopyButton_.get(),     "Copy A to B" },
        { stereoOnButton_.get(),   "Stereo" },
        { reverbKnob_.get(),       "Reverb" },
        { toneKnob_.get(),         "Tone" },
        { wetLevelKnob_.get(),     "Wet Level" },
        { dryLevelKnob_.get(),     "Dry Level" },
        { reverbTypeKnob_.get(),   "Reverb Type" },
        { bypassButton_.get(),     "On/Bypass" },
        { aboutShowButton_.get(),  "About Dalvune TQ5190" },
    };
    // clang-format on

    std::vector<juce::Component*> followed;
    // Starts at 1 because JUCE takes an explicit focus order of 0 as none set.
    int order = 1;

    for (auto [control, title] : controls)
    {
        control->setTitle (title);
        control->setWantsKeyboardFocus (true);
        // A mouse click leaves the keyboard focus where it was; Tab and the arrow of focus it
        // moves are what bring a control the focus.
        control->setMouseClickGrabsKeyboardFocus (false);
        control->setExplicitFocusOrder (order++);
        followed.push_back (control);
    }

    for (auto* knob : { static_cast<juce::Slider*> (reverbKnob_.get()), static_cast<juce::Slider*> (toneKnob_.get()),
                        static_cast<juce::Slider*> (wetLevelKnob_.get()), static_cast<juce::Slider*> (dryLevelKnob_.get()),
                        static_cast<juce::Slider*> (reverbTypeKnob_.get()) })
    {
        // Looked up once and copied into the function below. The knobs must exist by now, since
        // parameterOf compares pointers; each of these five is known to it, so the index is not
        // -1.
        const int index = parameterOf (knob);
        knob->textFromValueFunction = [index] (double value) { return ParameterTable::textFor (index, (float) value); };
    }

    focusRing_ = std::make_unique<OstrelFocusRing> ("focusRing_");
    focusRing_->follow (followed);
    addChildComponent (*focusRing_);
}

// Sets the size from a scale, while resized() may derive the scale from a size. The scale is
// stored before the size changes, so resized() finds the width it expects and keeps the exact
// value instead of one computed from a rounded width.
void DalvuneTQ5190AudioProcessorEditor::setScale (float newScale)
{
    scale = EditorSettings::sanitise (newScale);
    const auto width = juce::roundToInt ((float) designedWidth * scale);
    const auto height = juce::roundToInt ((float) designedHeight * scale);

    // setSize calls resized() only when the size really changes. With the same size it is called
    // directly, so that children added since the last resize still get their transform.
    if (getWidth() == width && getHeight() == height)
        resized();
    else
        setSize (width, height);
}

void DalvuneTQ5190AudioProcessorEditor::resized()
{
    // A size that is not the one the current scale gives comes from outside (the
    // corner, the host's frame): the scale follows the width.
    if (getWidth() != juce::roundToInt ((float) designedWidth * scale))
        scale = EditorSettings::sanitise ((float) getWidth() / (float) designedWidth);

    // At scale 1 the children get the identity transform, which also removes one left from an
    // earlier scale.
    const auto transform = scale == 1.0f ? juce::AffineTransform() : juce::AffineTransform::scale (scale);

    for (auto* child : getChildren())
        if (child != resizeCorner_.get())
            child->setTransform (transform);

    if (resizeCorner_ != nullptr)
    {
        const int size = OstrelResizeCorner::size;
        // The corner was left out of the loop because it is placed in the window's own
        // coordinates: it keeps its size at every scale and sits at the bottom right.
        resizeCorner_->setBounds (getWidth() - size, getHeight() - size, size, size);
        // Raised above the other children; false means that it does not take the keyboard focus.
        resizeCorner_->toFront (false);
    }

    // Saved once the size has stayed the same for half a second (a drag resizes many
    // times).
    if (scale != rememberedScale)
        ticksUntilScaleIsSaved = 25;

    repaint();
}

bool DalvuneTQ5190AudioProcessorEditor::keyPressed (const juce::KeyPress& key)
{
    // This may be a component of another window in the same process, or none, so it is checked to
    // lie inside the editor. isParentOf is false for the editor itself, so Tab also enters the
    // panel when the editor has the focus.
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    const bool focusIsInside = focused != nullptr && isParentOf (focused);

    // Nothing on the panel has the focus yet: Tab goes to the first control, Shift+Tab
    // to the last.
    if (key.isKeyCode (juce::KeyPress::tabKey) && ! focusIsInside)
    {
        (key.getModifiers().isShiftDown() ? static_cast<juce::Component&> (*aboutShowButton_) : *fileButton_).grabKeyboardFocus();
        // True marks the key as used, so JUCE passes it no further.
        return true;
    }

    // Space presses the focused button, as Return does (the dialogs' buttons too).
    if (key.isKeyCode (juce::KeyPress::spaceKey) && focusIsInside)
    {
        if (auto* button = dynamic_cast<juce::Button*> (focused); button != nullptr && button->isEnabled())
        {
            // The click is posted and handled later, not inside this call, so the key handler has
            // returned before a button's action opens a menu or a dialog.
            button->triggerClick();
            return true;
        }
    }

    // A key not used here goes on to whatever comes next, such as the host's own shortcuts.
    return false;
}

//==============================================================================
int DalvuneTQ5190AudioProcessorEditor::parameterOf (const juce::Slider* slider) const
{
    // clang-format off
    if (slider == reverbKnob_.get())          return ParameterTable::reverb;
    if (slider == toneKnob_.get())            return ParameterTable::tone;
    if (slider == wetLevelKnob_.get())        return ParameterTable::wetLevel;
    if (slider == dryLevelKnob_.get())        return ParameterTable::dryLevel;
    if (slider == reverbTypeKnob_.get())      return ParameterTable::reverbType;
    // clang-format on

    return -1;
}

void DalvuneTQ5190AudioProcessorEditor::sliderDragStarted (juce::Slider* slider)
{
    // The index is -1 for a slider bound to no parameter, and it must be tested before it is used
    // in the dragging array.
    const int index = parameterOf (slider);

    if (index >= 0 && ! dragging[(size_t) index])
    {
        // The flag keeps begin and end in pairs: a second start without an end opens no second
        // gesture, and the destructor uses it to close a drag cut short.
        dragging[(size_t) index] = true;
        audioProcessor.beginParameterGesture (index);
    }
}

void DalvuneTQ5190AudioProcessorEditor::sliderDragEnded (juce::Slider* slider)
{
    const int index = parameterOf (slider);

    // Ends a gesture only if sliderDragStarted opened it, so the host sees no end without a begin.
    if (index >= 0 && dragging[(size_t) index])
    {
        dragging[(size_t) index] = false;
        audioProcessor.endParameterGesture (index);
    }
}

void DalvuneTQ5190AudioProcessorEditor::sliderValueChanged (juce::Slider* slider)
{
    const int index = parameterOf (slider);

    // Must come before the array is read below, since -1 cast to size_t would be a huge index.
    if (index < 0)
        return;

    // A drag, a double-click and the mouse wheel come inside the slider's drag
    // notifications; a click on a model's label does not.
    if (dragging[(size_t) index])
        audioProcessor.setParameterNotifyingHost (index, (float) slider->getValue());
    else
        writeAsGesture (index, (float) slider->getValue());
}

// Makes one complete gesture for an edit that has no drag, such as a switch. Not for a parameter
// whose drag is open, because its gesture would then be begun twice; sliderValueChanged makes that
// choice for the knobs.
void DalvuneTQ5190AudioProcessorEditor::writeAsGesture (int index, float value)
{
    audioProcessor.beginParameterGesture (index);
    audioProcessor.setParameterNotifyingHost (index, value);
    audioProcessor.endParameterGesture (index);
}

void DalvuneTQ5190AudioProcessorEditor::buttonClicked (juce::Button* button)
{
    if (button == fileButton_.get())
    {
        showFileMenu();
    }
    else if (button == presetDecButton_.get() || button == presetIncButton_.get())
    {
        stepPreset (button == presetIncButton_.get());
    }
    else if (button == abButton_.get())
    {
        // The switch is on for channel B, which is index 1, and off for channel A, index 0.
        const int channel = abButton_->getToggleState() ? 1 : 0;
        audioProcessor.selectChannel (channel);
        // Each channel has its own preset path, so the menu has to follow the switch.
        presetMenu_->setCurrentItem (audioProcessor.getPresetPath (channel));
        showCopyImage (channel == 1);
    }
    else if (button == abCopyButton_.get())
    {
        // The active channel is the source and the other one is overwritten: with the switch on, B
        // (1) goes over A (0). The values being played do not change, so no refresh is needed.
        if (abButton_->getToggleState())
            audioProcessor.copyChannel (1, 0);
        else
            audioProcessor.copyChannel (0, 1);
    }
    else if (button == bypassButton_.get())
    {
        writeAsGesture (ParameterTable::onBypass, bypassButton_->getToggleState() ? 1.0f : 0.0f);
    }
    else if (button == stereoOnButton_.get())
    {
        writeAsGesture (ParameterTable::stereoOn, stereoOnButton_->getToggleState() ? 1.0f : 0.0f);
    }
    else if (button == aboutShowButton_.get())
    {
        aboutContainer_->setVersionText (getVersionText());
        aboutContainer_->show();
    }
}

void DalvuneTQ5190AudioProcessorEditor::labelTextChanged (juce::Label* label)
{
    // The preset menu is itself a label and reports a choice as a change of its text; other labels
    // are ignored.
    if (label != presetMenu_.get())
        return;

    // The path is stored before the load, and whatever the load returns, because the load below
    // and the message in presetLoaded both read it back from the processor.
    audioProcessor.setCurrentPresetPath (presetMenu_->getCurrentPath());
    presetLoaded (presetMenu_->loadPreset (&audioProcessor, audioProcessor.getCurrentPresetPath()));
}

void DalvuneTQ5190AudioProcessorEditor::stepPreset (bool forward)
{
    if (forward)
        presetMenu_->selectNext();
    else
        presetMenu_->selectPrevious();

    // From here a step takes the same path as a choice in the menu: store the path, load it, then
    // pass the result to presetLoaded.
    audioProcessor.setCurrentPresetPath (presetMenu_->getCurrentPath());
    presetLoaded (presetMenu_->loadPreset (&audioProcessor, audioProcessor.getCurrentPresetPath()));
}

// Ends every preset load made from the menu or the arrows. Only a document from a newer version
// brings an alert; the refresh below follows for every result, so the menu also catches up after a
// load that failed.
void DalvuneTQ5190AudioProcessorEditor::presetLoaded (int loadResult)
{
    if (loadResult == (int) PatchLoadResult::newerVersion)
    {
        alert_->setMessage (PresetLibrary::newerVersionMessage (audioProcessor.getCurrentPresetPath()));
        alert_->show (1, 1);
    }

    raisePresetAndParameterFlags();
    // Hints to the host that something besides a parameter value has changed, so that it can read
    // the program's name again.
    audioProcessor.updateHostDisplay();
}

void DalvuneTQ5190AudioProcessorEditor::raisePresetAndParameterFlags()
{
    // Both flags are needed. Without this one, the timer would take the new values for an edit and
    // mark the preset just loaded as modified.
    audioProcessor.presetChanged = true;
    audioProcessor.parametersChanged = true;
}

void DalvuneTQ5190AudioProcessorEditor::showCopyImage (bool channelB)
{
    // Picture and title change together, so a screen reader names the same direction that the
    // button shows. Both must agree with the direction buttonClicked copies in.
    giveArtwork (*abCopyButton_, channelB ? Art::copyBToA : Art::copyAToB);
    abCopyButton_->setTitle (channelB ? "Copy B to A" : "Copy A to B");
}

//==============================================================================
juce::PopupMenu DalvuneTQ5190AudioProcessorEditor::createFileMenu (float currentScale)
{
    juce::PopupMenu menu;
    menu.addItem (savePresetItem, "Save Preset");
    menu.addItem (savePresetAsItem, "Save Preset As...");
    menu.addSeparator();
    menu.addItem (goToPresetFolderItem, "Go to Preset Folder...");
    menu.addSeparator();
    menu.addItem (userManualItem, "User Manual");
    menu.addSeparator();
    menu.addItem (websiteItem, "Ostrel Website");

    // Below the designed items: the editor's size, remembered for new editors.
    juce::PopupMenu sizes;
    // Size items take consecutive ids in the order of scaleSteps, so the third step gets
    // firstSizeItem + 2. handleFileMenuResult subtracts firstSizeItem to get back to the step, so
    // no other item may use an id in that range. A step is ticked when it is within 0.001 of the
    // current scale, so a size dragged between two steps ticks none.
    int id = firstSizeItem;

    for (float step : EditorSettings::scaleSteps)
        sizes.addItem (id++, juce::String (juce::roundToInt (step * 100.0f)) + " %", true, std::abs (step - currentScale) < 0.001f);

    menu.addSeparator();
    menu.addSubMenu ("Editor Size", sizes);
    menu.addItem (restoreFactoryPresetsItem, "Restore Factory Presets");
    return menu;
}

void DalvuneTQ5190AudioProcessorEditor::showFileMenu()
{
    // The host may close the editor while the menu is open.
    juce::Component::SafePointer<DalvuneTQ5190AudioProcessorEditor> safeThis (this);
    // This call waits in a modal loop while other messages run, so the editor can be deleted
    // before it returns. A menu closed without a choice gives 0, which is the id of no item.
    const int result = createFileMenu (scale).showMenu (juce::PopupMenu::Options().withTargetComponent (fileButton_.get()));

    if (safeThis != nullptr)
        handleFileMenuResult (result);
}

void DalvuneTQ5190AudioProcessorEditor::ensurePresetFolderExists()
{
    PresetLibrary::ensurePresetFolderExists();
}

juce::File DalvuneTQ5190AudioProcessorEditor::getUserManual()
{
    return UserManual::designedLocation();
}

juce::File DalvuneTQ5190AudioProcessorEditor::findUserManual() const
{
    // Looked for at each choice: an install since the editor opened counts.
    return UserManual::findFirst (userManualCandidates ? *userManualCandidates : UserManual::candidates());
}

void DalvuneTQ5190AudioProcessorEditor::setUserManualCandidates (const juce::Array<juce::File>& places)
{
    // Replaces the standard places for later searches. An empty list counts as set too, and then
    // no place is searched.
    userManualCandidates = places;
}

juce::String DalvuneTQ5190AudioProcessorEditor::getVersionText()
{
    // The suffix comes from the pointer size of this build, so a 32-bit build on a 64-bit system
    // says 32bit.
    return juce::String (JucePlugin_VersionString) + (sizeof (void*) == 8 ? " (64bit)" : " (32bit)");
}

void DalvuneTQ5190AudioProcessorEditor::handleFileMenuResult (int itemId)
{
    switch (itemId)
    {
        case savePresetItem:
        {
            const auto file = PresetLibrary::resolve (audioProcessor.getCurrentPresetPath());

            // A preset path from a host session may point anywhere: only a file the
            // library may write is overwritten in place, anything else is saved anew.
            if (audioProcessor.getCurrentPresetPath().isEmpty() || ! file.existsAsFile() || ! PresetLibrary::mayWrite (file))
            {
                // The folder is made sure of first, so that the browser has one to show.
                ensurePresetFolderExists();
                savePresetBrowser_->show();
                break;
            }

            // The component gets the full path, while the question shows the user the form that
            // toPresetPath gives.
            overwritePresetComponent_->targetPath = file.getFullPathName();
            overwritePresetComponent_->setMessage ("Are you sure you want to overwrite this preset?\n\n\""
                                                   + PresetLibrary::toPresetPath (file) + "\"");
            overwritePresetComponent_->show (2, 1);
            break;
        }

        case savePresetAsItem:
            ensurePresetFolderExists();
            savePresetBrowser_->show();
            break;

        case goToPresetFolderItem:
            PresetLibrary::getPresetFolder().startAsProcess();
            break;

        case userManualItem:
        {
            const auto manual = findUserManual();

            // A default File means that no candidate was found. The message then names the
            // designed location.
            if (manual == juce::File())
            {
                alert_->setMessage (UserManual::missingMessage (getUserManual()));
                alert_->show (1, 4);
            }
            else if (onOpenUserManual)
            {
                // A callback, when set, takes the place of opening the manual with the system's
                // own program.
                onOpenUserManual (manual);
            }
            else
            {
                manual.startAsProcess();
            }

            break;
        }

        case websiteItem:
            juce::URL (DALVUNE_WEBSITE).launchInDefaultBrowser();
            break;

        case restoreFactoryPresetsItem:
            // The missing presets are restored first, and the message is made from the result of
            // that. The menu's current item is then set again from the processor's path.
            alert_->setMessage (FactoryPresets::describe (FactoryPresets::restoreMissing()));
            alert_->show (1, 1);
            presetMenu_->setCurrentItem (audioProcessor.getCurrentPresetPath());
            break;

        default:
            // Any other id ends here, including 0 for a menu closed without a choice. The test
            // against both ends of the range keeps the index below inside scaleSteps.
            if (itemId >= firstSizeItem && itemId < firstSizeItem + (int) std::size (EditorSettings::scaleSteps))
                setScale (EditorSettings::scaleSteps[(size_t) (itemId - firstSizeItem)]);

            break;
    }
}

//==============================================================================
void DalvuneTQ5190AudioProcessorEditor::timerCallback()
{
    // The count is lowered only while above zero, so it saves once on reaching zero and then rests
    // until resized() sets it again.
    if (ticksUntilScaleIsSaved > 0 && --ticksUntilScaleIsSaved == 0)
    {
        EditorSettings::saveScale (scale);
        // From now on this scale counts as saved, so a resize that leaves it unchanged starts no
        // new countdown.
        rememberedScale = scale;
    }

    // Cleared before the values are read, so a change that lands meanwhile is seen
    // on the next tick rather than lost. The controls show what plays: a value a host
    // wrote between the steps shows the switch position or the model of its band.
    if (audioProcessor.parametersChanged.exchange (false))
    {
        // Without notification: otherwise a value written by the host would come back through
        // buttonClicked or sliderValueChanged as a user's edit.
        bypassButton_->setToggleState (audioProcessor.getLiveValue (ParameterTable::onBypass) > 0.0f, juce::dontSendNotification);
        stereoOnButton_->setToggleState (audioProcessor.getLiveValue (ParameterTable::stereoOn) > 0.0f, juce::dontSendNotification);
        reverbTypeKnob_->setValue (audioProcessor.getLiveValue (ParameterTable::reverbType), juce::dontSendNotification);
        reverbKnob_->setValue (audioProcessor.getLiveValue (ParameterTable::reverb), juce::dontSendNotification);
        toneKnob_->setValue (audioProcessor.getLiveValue (ParameterTable::tone), juce::dontSendNotification);
        wetLevelKnob_->setValue (audioProcessor.getLiveValue (ParameterTable::wetLevel), juce::dontSendNotification);
        dryLevelKnob_->setValue (audioProcessor.getLiveValue (ParameterTable::dryLevel), juce::dontSendNotification);

        // Looked at only when parameters changed as well; a channelChanged raised alone waits
        // until parametersChanged is set.
        if (audioProcessor.channelChanged.exchange (false))
        {
            abButton_->setToggleState (audioProcessor.getActiveChannel() != 0, juce::dontSendNotification);
            showCopyImage (abButton_->getToggleState());
        }

        if (audioProcessor.presetChanged.exchange (false))
        {
            // Starts a run of three refreshes, or starts it over if one is still going. The menu
            // is not marked as modified here, since the values changed because the preset did.
            presetRefreshPending = true;
            presetRefreshCount = 0;
        }
        else
        {
            // Automation, a control or the host changed a value.
            presetMenu_->markModified();
        }
    }

    if (presetRefreshPending && presetRefreshCount < 3)
    {
        // Done on three ticks in a row, this one included, so values that arrive shortly after the
        // preset change are still compared. After the third the check stops until presetChanged is
        // seen again.
        presetMenu_->setCurrentItem (audioProcessor.getCurrentPresetPath());
        presetMenu_->checkModified (&audioProcessor);
        ++presetRefreshCount;
    }
}
