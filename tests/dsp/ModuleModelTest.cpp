/*
 * Drives the shared model base class through a minimal subclass whose output is the input times
 * the dry gain minus the wet gain, so the ramps can be read straight from the samples.
 * setParameter stores a value, while parameterChanged starts the level glide or the tone hook;
 * counters in the subclass show which hooks ran. Stereo announcements reach the listener only
 * after deliverArrangementMessages and a run of the message loop.
 */
#include "dsp/ModuleModel.h"

#include <gtest/gtest.h>

namespace
{
/** The smallest model that shows the shared behaviour: its "reverb" is the input
    inverted, so with both levels at unity the processed signal is silence and the
    level ramps are the only thing left in the output. */
class InvertingModel final : public ModuleModel
{
public:
    explicit InvertingModel (ParameterSlots s = standardSlots) : ModuleModel ("InvertingModel", s)
    {
        // Called here and not in the base constructor, because virtual calls made there would not
        // reach this class's overrides.
        finishConstruction();
    }

    void clear() override { ++clears; }

    int clears = 0;
    // -1 is no default level, so reading 0.5 after construction shows that the setter hook was
    // called.
    float reverbAmount = -1.0f;
    float toneAmount = -1.0f;
    int toneChanges = 0;
    int fixedSettingsApplied = 0;

protected:
    void processStereoSamples (float* left, float* right, int n) override
    {
        for (int i = 0; i < n; ++i)
        {
            double dl = left[i], dr = right[i], wl = -dl, wr = -dr;
            dryRamp.processStereo (dl, dr);
            wetRamp.processStereo (wl, wr);
            left[i] = (float) (dl + wl);
            right[i] = (float) (dr + wr);
        }
    }

    void processMonoSamples (float* samples, int n) override
    {
        for (int i = 0; i < n; ++i)
        {
            double d = samples[i], w = -d;
            dryRamp.processMono (d);
            wetRamp.processMono (w);
            samples[i] = (float) (d + w);
        }
    }

    void setReverbAmount (float v) override { reverbAmount = v; }
    void setToneAmount (float v) override { toneAmount = v; }
    void toneChanged() override { ++toneChanges; }
    void applyFixedSettings() override { ++fixedSettingsApplied; }
};

struct MessageCounter final : juce::ActionListener
{
    void actionListenerCallback (const juce::String& message) override
    {
        EXPECT_EQ (message, "ModuleViewController arrangeModelInputsOutputs");
        ++count;
    }

    int count = 0;
};

// Action messages are posted to a queue, so the loop has to run before a count is checked; the 20
// is in milliseconds.
void deliverMessages()
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
}

// Rate and buffer size are set before reset and prepare. No parameter is written, so the defaults
// from construction apply.
std::unique_ptr<InvertingModel> preparedModel (float rate, int blockSize = 512)
{
    auto model = std::make_unique<InvertingModel>();
    model->setSampleRate (rate);
    model->setBufferSize (std::max (blockSize, 16384));
    model->reset();
    model->prepare();
    return model;
}

TEST (ModuleModel, ConstructionSetsTheDefaults)
{
    InvertingModel model;
    EXPECT_STREQ (model.getName(), "InvertingModel");
    EXPECT_EQ (model.getNumParameters(), 6);
    EXPECT_EQ (model.getSampleRate(), 44100.0f);

    const char* names[] = { "Bypass", "StereoOn", "Reverb", "Tone", "DryLevel", "WetLevel" };
    const float defaults[] = { 1.0f, 0.0f, 0.5f, 0.5f, 0.5f, 0.5f };

    for (int i = 0; i < 6; ++i)
    {
        EXPECT_STREQ (model.getParameterName (i), names[i]);
        EXPECT_EQ (model.getDefaultParameter (i), defaults[i]);
        EXPECT_EQ (model.getParameter (i), defaults[i]);
    }

    EXPECT_STREQ (model.getParameterName (6), "");
    EXPECT_EQ (model.getDefaultParameter (6), 0.0f);
    EXPECT_EQ (model.reverbAmount, 0.5f);
    EXPECT_EQ (model.toneAmount, 0.5f);
    EXPECT_GE (model.clears, 1);
}

TEST (ModuleModel, HallSlotsLeaveIndexOneUnused)
{
    InvertingModel hall (ModuleModel::ParameterSlots { 0, 2, 3, 4, 5, 6, 7 });

    EXPECT_EQ (hall.getNumParameters(), 7);
    EXPECT_STREQ (hall.getParameterName (1), "");
    EXPECT_STREQ (hall.getParameterName (6), "WetLevel");
    EXPECT_EQ (hall.getDefaultParameter (1), 0.0f);

    // Index 1 is StereoOn in the standard layout; here it stores its value but drives nothing, so
    // the stereo flag stays off.
    hall.setParameter (1, 0.9f);
    EXPECT_EQ (hall.getParameter (1), 0.9f);
    EXPECT_EQ (hall.reverbAmount, 0.5f);
    EXPECT_FALSE (hall.isStereoOn());

    // Valid indices are 0 to 6 here; writes outside them are dropped and reads give 0.
    hall.setParameter (7, 0.3f);
    hall.setParameter (-1, 0.3f);
    EXPECT_EQ (hall.getParameter (7), 0.0f);
    EXPECT_EQ (hall.getParameter (-1), 0.0f);

    hall.setParameter (4, 0.25f);
    EXPECT_EQ (hall.toneAmount, 0.25f);
    EXPECT_EQ (hall.toneChanges, 0) << "setParameter alone has no side effects";
    hall.parameterChanged (4);
    EXPECT_EQ (hall.toneChanges, 1);
}

TEST (ModuleModel, PreparedWithDefaultsIsEngagedAtOnce)
{
    auto model = preparedModel (44100.0f);
    EXPECT_EQ (model->fixedSettingsApplied, 1);

    std::vector<float> left (64, 0.5f), right (64, -0.25f);
    model->processStereo (left.data(), right.data(), 64);

    for (int i = 0; i < 64; ++i)
    {
        EXPECT_EQ (left[(size_t) i], 0.0f) << "the ramps jump to their levels";
        EXPECT_EQ (right[(size_t) i], 0.0f);
    }
}

TEST (ModuleModel, StereoOnAnnouncesOnlyRealChanges)
{
    InvertingModel model;
    MessageCounter counter;
    model.addActionListener (&counter);

    model.setParameter (1, 1.0f);
    deliverMessages();
    EXPECT_EQ (counter.count, 0) << "the audio thread only counts: nothing is posted from it";

    model.deliverArrangementMessages();
    deliverMessages();
    EXPECT_EQ (counter.count, 1);

    // 0.6 still counts as on, so neither write changes the flag and no message is added.
    model.setParameter (1, 0.6f);
    model.setParameter (1, 1.0f);
    model.deliverArrangementMessages();
    deliverMessages();
    EXPECT_EQ (counter.count, 1);

    // On to off, off to on and on to off are three changes, which add up until they are delivered:
    // 1 + 3 = 4.
    model.setParameter (1, 0.0f);
    model.prepare(); // re-runs the procedure with the stored flag: no change, no message
    model.setParameter (1, 1.0f);
    model.setParameter (1, 0.0f);
    model.deliverArrangementMessages();
    deliverMessages();
    EXPECT_EQ (counter.count, 4) << "each real change is announced, however close together";

    // The counter is declared after the model and so destroyed first; the model must not be left
    // with a pointer to it.
    model.removeActionListener (&counter);
}

TEST (ModuleModel, StereoChangeClearsAtTheNextStereoBlockOnly)
{
    auto model = preparedModel (44100.0f);
    const int clearsAfterPrepare = model->clears;
    std::vector<float> l (16, 0.0f), r (16, 0.0f);

    model->setParameter (1, 1.0f);
    EXPECT_EQ (model->clears, clearsAfterPrepare) << "the switch waits for the sample loop";

    model->processMono (l.data(), 16);
    EXPECT_EQ (model->clears, clearsAfterPrepare) << "the mono loop ignores the stereo flag";

    // The pending change has outlasted the mono block; the first stereo block uses it up with a
    // single clear.
    model->processStereo (l.data(), r.data(), 16);
    EXPECT_EQ (model->clears, clearsAfterPrepare + 1);

    model->processStereo (l.data(), r.data(), 16);
    EXPECT_EQ (model->clears, clearsAfterPrepare + 1);
}

TEST (ModuleModel, LevelsJumpOnTheFirstStartAndGlideAfterwards)
{
    auto model = preparedModel (44100.0f);
    model->setParameter (4, 0.0f); // dry off: the output is the inverted wet path alone
    model->parameterChanged (4);
    EXPECT_EQ (model->getDryRamp().getTargetGain(), 0.0);

    std::vector<float> out (4096, 1.0f), right = out;
    model->processStereo (out.data(), right.data(), 4096);
    // The dry gain falls from 1 to 0 over 2048 samples and has already moved one step at sample 0,
    // so the sum is -1/2048.
    EXPECT_FLOAT_EQ (out[0], -1.0f + (1.0f - 1.0f / 2048.0f));
    EXPECT_EQ (out[4000], -1.0f) << "wet 0.5 is unity gain";

    model->setParameter (5, 1.0f);
    EXPECT_EQ (model->getWetRamp().getCurrentGain(), 1.0) << "setParameter alone does not ramp";
    model->parameterChanged (5);

    // Blocks are processed in place, so the input has to be refilled; right keeps its old output
    // because only left is checked.
    std::fill (out.begin(), out.end(), 1.0f);
    model->processStereo (out.data(), right.data(), 4096);
    // The wet gain climbs from 1 to 2 over 2048 samples: after 1024 steps it is 1.5, after 2048 it
    // is 2 and stays there.
    EXPECT_NEAR (out[1023], -1.5f, 1.0e-6f);
    EXPECT_EQ (out[2047], -2.0f);
    EXPECT_EQ (out[3000], -2.0f);
}
} // namespace
