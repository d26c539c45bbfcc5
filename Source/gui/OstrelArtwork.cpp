/*
 * Maps artwork ids and numeric kinds to images embedded in the program, and draws them at the
 * density the display needs. A caller turns a kind into an Id, calls get() once for the designed
 * size and once for the large one, and passes both to drawFrame() or drawWhole(). Coordinates stay
 * in designed pixels throughout; only drawFrame() converts them, and only for the source
 * rectangle. The class keeps no state of its own, as decoded images live in JUCE's image cache.
 */
#include "OstrelArtwork.h"

#include "BinaryData.h"

namespace
{
struct Resource
{
    const char* data;
    int size;
    const char* hiResData;
    int hiResSize;
};

// Joins the name to the suffixes, so knob gives knob_png and knob2x_png; an image that lacks
// either size does not compile.
#define DALVUNE_ARTWORK(name) \
    Resource { BinaryData::name##_png, BinaryData::name##_pngSize, BinaryData::name##2x_png, BinaryData::name##2x_pngSize }

// Without a default case a compiler can warn about an Id that has no entry; the last return covers
// values outside the enum.
Resource resourceFor (OstrelArtwork::Id id)
{
    using Id = OstrelArtwork::Id;

    // clang-format off
    switch (id)
    {
        case Id::frontPanel:      return DALVUNE_ARTWORK (front_panel);
        case Id::knob:            return DALVUNE_ARTWORK (knob);
        case Id::selector:        return DALVUNE_ARTWORK (selector);
        case Id::footswitch:      return DALVUNE_ARTWORK (footswitch);
        case Id::stereoButton:    return DALVUNE_ARTWORK (stereo_button);
        case Id::abSwitch:        return DALVUNE_ARTWORK (ab_switch);
        case Id::copyAToB:        return DALVUNE_ARTWORK (copy_a_to_b);
        case Id::copyBToA:        return DALVUNE_ARTWORK (copy_b_to_a);
        case Id::fileButton:      return DALVUNE_ARTWORK (file_button);
        case Id::arrowLeft:       return DALVUNE_ARTWORK (arrow_left);
        case Id::arrowRight:      return DALVUNE_ARTWORK (arrow_right);
        case Id::dialogPanel:     return DALVUNE_ARTWORK (dialog_panel);
        case Id::browserPanel:    return DALVUNE_ARTWORK (browser_panel);
        case Id::titleSaveAs:     return DALVUNE_ARTWORK (title_save_as);
        case Id::titleLoad:       return DALVUNE_ARTWORK (title_load);
        case Id::iconWarning:     return DALVUNE_ARTWORK (icon_warning);
        case Id::iconCheck:       return DALVUNE_ARTWORK (icon_check);
        case Id::iconError:       return DALVUNE_ARTWORK (icon_error);
        case Id::aboutPanel:      return DALVUNE_ARTWORK (about_panel);
        case Id::buttonOk:        return DALVUNE_ARTWORK (button_ok);
        case Id::buttonCancel:    return DALVUNE_ARTWORK (button_cancel);
        case Id::buttonSave:      return DALVUNE_ARTWORK (button_save);
        case Id::buttonNewFolder: return DALVUNE_ARTWORK (button_new_folder);
        case Id::buttonOverwrite: return DALVUNE_ARTWORK (button_overwrite);
    }
    // clang-format on

    return DALVUNE_ARTWORK (button_ok);
}

#undef DALVUNE_ARTWORK
} // namespace

juce::Image OstrelArtwork::get (Id id, bool hiRes)
{
    const auto resource = resourceFor (id);
    return hiRes ? juce::ImageCache::getFromMemory (resource.hiResData, resource.hiResSize)
                 : juce::ImageCache::getFromMemory (resource.data, resource.size);
}

OstrelArtwork::Id OstrelArtwork::forButtonKind (int kind) noexcept
{
    // clang-format off
    switch (kind)
    {
        case 3:
        case 4:  return Id::buttonCancel;
        case 5:  return Id::buttonSave;
        case 8:  return Id::buttonNewFolder;
        case 10: return Id::buttonOverwrite;
        default: return Id::buttonOk;
    }
    // clang-format on
}

// Has no fallback image, unlike forButtonKind(), so callers must test the result before using it.
std::optional<OstrelArtwork::Id> OstrelArtwork::forIconKind (int kind) noexcept
{
    // clang-format off
    switch (kind)
    {
        case 1:  return Id::iconWarning;
        case 3:  return Id::iconCheck;
        case 4:  return Id::iconError;
        default: return std::nullopt;
    }
    // clang-format on
}

std::optional<OstrelArtwork::Id> OstrelArtwork::forTitleKind (int kind) noexcept
{
    // clang-format off
    switch (kind)
    {
        case 1:  return Id::titleSaveAs;
        case 2:  return Id::titleLoad;
        default: return std::nullopt;
    }
    // clang-format on
}

void OstrelArtwork::drawFrame (juce::Graphics& g, const juce::Image& image, const juce::Image& hiRes,
                               juce::Rectangle<int> source, juce::Rectangle<int> dest)
{
    // The width test also keeps the division below from dividing by zero.
    if (hiRes.isValid() && image.getWidth() > 0 && g.getInternalContext().getPhysicalPixelScaleFactor() > 1.0f)
    {
        // Whole-number division: 650 / 325 gives 2, while 500 / 325 gives 1 and the designed image
        // is drawn. The ratio comes from the widths and is applied to the heights too.
        const int ratio = hiRes.getWidth() / image.getWidth();

        if (ratio > 1)
        {
            // With ratio 2, source (0, 100, 50, 50) becomes (0, 200, 100, 100); dest stays as it
            // is, because the graphics context scales it.
            const auto big = source * ratio;
            g.drawImage (hiRes, dest.getX(), dest.getY(), dest.getWidth(), dest.getHeight(),
                         big.getX(), big.getY(), big.getWidth(), big.getHeight());
            return;
        }
    }

    g.drawImage (image, dest.getX(), dest.getY(), dest.getWidth(), dest.getHeight(),
                 source.getX(), source.getY(), source.getWidth(), source.getHeight());
}

void OstrelArtwork::drawWhole (juce::Graphics& g, const juce::Image& image, const juce::Image& hiRes, int x, int y)
{
    // An absent overlay may be passed in and is skipped.
    if (image.isValid())
        drawFrame (g, image, hiRes, image.getBounds(), image.getBounds().withPosition (x, y));
}
