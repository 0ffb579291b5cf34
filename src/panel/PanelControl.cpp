/*
 * Builds one panel control from its catalogue rows and keeps its widgets and records in step with
 * the user. The constructor fills the role-indexed parameters, builds the icon, then the kind's
 * sliders and combo boxes on the owner's panel, listening to each widget itself; buildIcon must
 * come before any makeSlider call, as each slider holds the icon. layout scales the 1/10000-unit
 * bounds to pixels and places the widgets by kind. Each widget callback clamps the value into its
 * record, sends it through the owner and lights the icon; a clicked icon then selects the module,
 * resends the section or posts a program change.
 */
#include "panel/PanelControl.h"

#include "panel/PanelControlOwner.h"

namespace kelpo
{
namespace
{
using Kind = PanelControlKind;

// An empty block gives nullptr without parsing, and createFromImageData also gives nullptr for
// data it cannot read, so the result may be null.
std::unique_ptr<juce::Drawable> makeDrawable (const juce::MemoryBlock& document)
{
    if (document.isEmpty())
        return nullptr;

    return juce::Drawable::createFromImageData (document.getData(), document.getSize());
}

/** Gives a widget the size and centres it on the point, both truncated to pixels. */
void place (juce::Component* widget, float width, float height, float centreX, float centreY)
{
    // A null widget is skipped, so layout can pass every widget whatever the kind has built.
    if (widget == nullptr)
        return;

    widget->setSize ((int) width, (int) height);
    widget->setCentrePosition ((int) centreX, (int) centreY);
}

void placeCombo (juce::ComboBox* box, float width, float height, float centreX, float centreY)
{
    if (box == nullptr)
        return;

    place (box, width, height, centreX, centreY);
    box->setJustificationType (juce::Justification::centred);
}
} // namespace

PanelControl::PanelControl (PanelControlOwner& ownerToUse, int controlNumber, juce::Rectangle<int> boundsInUnits)
    : owner (ownerToUse),
      bounds (boundsInUnits)
{
    // Each record learns its own role index, so a record handed to the owner alone still says
    // which part of the control it is.
    for (int role = 0; role < numPanelParameterRoles; ++role)
        parameters[role].role = role;

    auto& main = parameters[mainSlider];
    const auto* entry = PanelCatalogue::findControl (controlNumber);
    // The assert stops debug builds only; in release a bad number takes the else branch below with
    // address 0, 0.
    jassert (entry != nullptr);  // the panel has controls 1..56 only

    const auto records = PanelCatalogue::recordsOf (controlNumber);

    // The modulation amounts and the waveform controls build their combo box (and second
    // knob) with their kind's widgets, after the icon; every other record comes first.
    auto builtWithKind = [this] (const PanelCatalogue::RecordEntry& row)
    {
        // For the modulation amounts every record waits for the kind's branch; for the waveform
        // controls only the first combo waits, so their single-shot toggle is built in the first
        // pass. The lambda reads kind, which is set before its first call.
        return kind == Kind::modulationAmount || (kind == Kind::lfoWaveform && row.role == firstCombo);
    };

    if (entry != nullptr)
    {
        kind = entry->kind;

        // First pass: the knob kinds' combos and toggles, and the other kinds' records that do not
        // wait, are added to the panel before the icon, so the children added later are drawn
        // above them.
        for (const auto* row : records)
            if (! builtWithKind (*row))
                buildRecord (*row);

        main.name = entry->name;

        // Only parameter 1 of modules 1, 3, 10 and 17 gets its range changed, and this happens
        // before setAddress runs.
        if (entry->parameterNumber == 1)
        {
            if (entry->moduleNumber == 1)
            {
                main.minValue = -4095;
            }
            else if (entry->moduleNumber == 3 || entry->moduleNumber == 10 || entry->moduleNumber == 17)
            {
                // The oscillator pitches: 0..12000 cents, sent without the offset.
                main.maxValue = 12000;
                main.unsignedWire = true;
                // 6000 is the midpoint of 0..12000 and matches the catalogue's initial knob value
                // for these three controls.
                main.defaultValue = 6000;
            }
        }

        main.setAddress (controlNumber, entry->moduleNumber, entry->parameterNumber);
    }
    else
    {
        main.setAddress (controlNumber, 0, 0);
    }

    main.updateWire();
    // The icon is built here, before the switch, because makeSlider passes it to each CustomSlider
    // and the preset branch sets its tooltip.
    buildIcon (entry);

    switch (kind)
    {
        case Kind::knob:
        case Kind::levelKnob:
        {
            mainSliderWidget = makeSlider (main);
            mainSliderWidget->setTooltip (main.name);
            owner.getPanelComponent().addAndMakeVisible (*mainSliderWidget);
            // dontSendNotification keeps the build from reaching sliderValueChanged and so from
            // sending anything.
            mainSliderWidget->setValue ((double) entry->initialSliderValue, juce::dontSendNotification);
            // fixedAddress marks the knob kinds' main record and their built combo records;
            // selectModule only acts on a control whose main record has it.
            main.fixedAddress = true;

            for (auto* combo : { &parameters[firstCombo], &parameters[secondCombo] })
                if (combo->comboBox != nullptr)
                    combo->fixedAddress = true;
            break;
        }

        case Kind::lfoEgKnob:
        case Kind::depthKnob:
            mainSliderWidget = makeSlider (main);
            owner.getPanelComponent().addAndMakeVisible (*mainSliderWidget);
            // toBack puts the knob behind every other child of the panel, so overlapping icons,
            // combo boxes and toggles are drawn above it.
            mainSliderWidget->toBack();
            break;

        case Kind::modulationAmount:
        {
            mainSliderWidget = makeSlider (main);
            owner.getPanelComponent().addAndMakeVisible (*mainSliderWidget);

            // The second-slider record is built before its widget so makeSlider reads that
            // record's range; the combo comes last and so lies above both knobs.
            for (const auto* row : records)
                if (row->role == secondSlider)
                    buildRecord (*row);

            secondSliderWidget = makeSlider (parameters[secondSlider]);
            owner.getPanelComponent().addAndMakeVisible (*secondSliderWidget);

            for (const auto* row : records)
                if (row->role == firstCombo)
                    buildRecord (*row);
            break;
        }

        case Kind::lfoWaveform:
            // The main record gets no widget here; only the first combo, held back from the first
            // pass, is built, after the icon.
            for (const auto* row : records)
                if (builtWithKind (*row))
                    buildRecord (*row);
            break;

        case Kind::presetButton:
            icon->setTooltip ("Change Preset");
            break;

        case Kind::inert:
            main.fixedAddress = true;
            break;
    }

    if (mainSliderWidget != nullptr)
        main.slider = mainSliderWidget.get();

    if (secondSliderWidget != nullptr)
        parameters[secondSlider].slider = secondSliderWidget.get();

    // The true flag also passes mouse events from the combo boxes' own children to this control.
    for (auto* combo : { firstComboWidget.get(), secondComboWidget.get() })
        if (combo != nullptr)
            combo->addMouseListener (this, true);
}

PanelControl::~PanelControl() = default;

PanelIconGroup PanelControl::getIconGroup() const noexcept
{
    // The four row kinds, and any value not listed, end at sectionSelect, which puts every icon of
    // the active module's rows in one radio group.
    switch (kind)
    {
        case Kind::knob:
        case Kind::levelKnob:     return moduleSelect;
        case Kind::presetButton:  return presetSelect;
        case Kind::inert:         return none;
        case Kind::modulationAmount:
        case Kind::lfoWaveform:
        case Kind::lfoEgKnob:
        case Kind::depthKnob:     break;
    }

    return sectionSelect;
}

//==============================================================================
void PanelControl::buildRecord (const PanelCatalogue::RecordEntry& row)
{
    auto& parameter = parameters[row.role];

    if (row.items != nullptr)
    {
        // Any record with a vocabulary becomes a combo box: role secondCombo goes to the second
        // widget, every other role to the first.
        buildCombo (parameter, row, row.role == secondCombo ? secondComboWidget : firstComboWidget);
    }
    else if (row.role == toggle && PanelCatalogue::findToggle (row.controlNumber) != nullptr)
    {
        buildToggle (parameter, row);
    }
    else
    {
        // Reached by records with neither a vocabulary nor a glyph, such as the presets' toggle
        // records. They get a name and an address but no widget; a preset's record keeps its index
        // 0..4 in parameterNumber, which buttonClicked reads, and a second-slider record later
        // gets its knob from makeSlider.
        parameter.name = row.name;
        parameter.setAddress (row.controlNumber, row.moduleNumber, row.parameterNumber);
        parameter.updateWire();
    }
}

void PanelControl::buildCombo (PanelParameter& parameter, const PanelCatalogue::RecordEntry& row,
                               std::unique_ptr<juce::ComboBox>& widget)
{
    widget = std::make_unique<juce::ComboBox> (juce::String());
    auto& box = *widget;

    // Ids are index + 1 because a ComboBox id of 0 means nothing is chosen; the item at index i is
    // stored as value i on the default path.
    for (int i = 0; i < row.items->numItems; ++i)
        box.addItem (row.items->items[i], i + 1);

    if (row.tooltip != nullptr)
        box.setTooltip (row.tooltip);

    parameter.name = row.name;
    parameter.setAddress (row.controlNumber, row.moduleNumber, row.parameterNumber);
    // Id 1 is chosen without notification, so building sends nothing; the record's range is then
    // 0..numItems - 1.
    box.setSelectedId (1, juce::dontSendNotification);
    box.addListener (this);
    parameter.comboBox = &box;
    parameter.maxValue = row.items->numItems - 1;
    parameter.coarseStep = 1;
    parameter.updateWire();
    owner.getPanelComponent().addAndMakeVisible (box);
}

void PanelControl::buildToggle (PanelParameter& parameter, const PanelCatalogue::RecordEntry& row)
{
    const auto* glyph = PanelCatalogue::findToggle (row.controlNumber);
    toggleWidget = std::make_unique<juce::DrawableButton> (glyph->componentName, juce::DrawableButton::ImageFitted);
    auto& button = *toggleWidget;

    // Black when off, #d1be32 under the mouse, highlight yellow when pressed or on.
    const auto off = makeDrawable (PanelArtwork::toggleDocument (glyph->glyph, PanelArtwork::Colouring::normal));
    const auto over = makeDrawable (PanelArtwork::toggleDocument (glyph->glyph, PanelArtwork::Colouring::over));
    const auto on = makeDrawable (PanelArtwork::toggleDocument (glyph->glyph, PanelArtwork::Colouring::down));
    // The order is normal, over, down, disabled, then the three on-state images; all three
    // on-state images use the pressed colouring.
    button.setImages (off.get(), over.get(), on.get(), nullptr, on.get(), on.get(), on.get());
    button.setClickingTogglesState (true);

    if (row.tooltip != nullptr)
        button.setTooltip (row.tooltip);

    button.addListener (this);

    parameter.name = row.name;
    parameter.setAddress (row.controlNumber, row.moduleNumber, row.parameterNumber);
    // The envelope toggles carry a whole flags byte.
    parameter.minValue = 0;
    parameter.maxValue = 4;
    parameter.toggleButton = &button;
    parameter.updateWire();
    owner.getPanelComponent().addAndMakeVisible (button);
}

void PanelControl::buildIcon (const PanelCatalogue::ControlEntry* entry)
{
    // With no entry the over and down images still come from the level icon, while the normal
    // image falls back to text.
    const auto iconId = entry != nullptr ? entry->icon : PanelArtwork::Icon::levelIcon;

    if (entry != nullptr)
        iconImage = makeDrawable (PanelArtwork::iconDocument (iconId, PanelArtwork::Colouring::normal));

    if (iconImage == nullptr)
    {
        auto text = std::make_unique<juce::DrawableText>();
        text->setText ("Image N/A!");
        iconImage = std::move (text);
        iconIsFallback = true;
    }

    icon = std::make_unique<juce::DrawableButton> ("button", juce::DrawableButton::ImageFitted);
    icon->addListener (this);
    icon->setClickingTogglesState (true);

    // Controls 1 and 34 start on, so one module knob and one preset are selected before any click.
    if (PanelCatalogue::iconStartsOn (getControlNumber()))
        icon->setToggleState (true, juce::dontSendNotification);

    {
        // The button keeps copies; these go at the end of the block.
        const auto over = makeDrawable (PanelArtwork::iconDocument (iconId, PanelArtwork::Colouring::over));
        const auto down = makeDrawable (PanelArtwork::iconDocument (iconId, PanelArtwork::Colouring::down));
        icon->setImages (iconImage.get(), over.get(), down.get(), nullptr, down.get());
    }

    owner.getPanelComponent().addAndMakeVisible (*icon);
    icon->setRadioGroupId (getIconGroup(), juce::dontSendNotification);
}

std::unique_ptr<CustomSlider> PanelControl::makeSlider (PanelParameter& parameter)
{
    auto slider = std::make_unique<CustomSlider> (*this, *icon);
    slider->addListener (this);
    slider->setPopupMenuEnabled (true);
    // Shift-drag moves the knob in velocity mode; velocity mode itself stays off.
    slider->setVelocityModeParameters (1.0, 0, 0.0, true, juce::ModifierKeys::shiftModifier);
    // The range is copied from the record now; later changes to the record's range do not reach
    // the knob. The interval 1 keeps values whole.
    slider->setRange ((double) parameter.minValue, (double) parameter.maxValue, 1.0);
    return slider;
}

//==============================================================================
void PanelControl::layout (int W, int H)
{
    const int x = bounds.getX(), y = bounds.getY(), w = bounds.getWidth(), h = bounds.getHeight();

    // Worked example with bounds (7252, 3043, 684, 1686) on a 1000 by 800 panel: cx = 7594 * 1000
    // / 10000 = 759.4, cy = 3886 * 800 / 10000 = 310.88, cw = 68.4, ch = 134.88. The half sizes
    // use integer division before scaling.
    const float cx = (float) ((x + w / 2) * W) / 10000.0f;
    const float cy = (float) ((y + h / 2) * H) / 10000.0f;
    const float cw = (float) (w * W) / 10000.0f;
    const float ch = (float) (h * H) / 10000.0f;
    // m is the knob's reference size: the height, unless the width is under half of it; in the
    // example, m = min (134.88, 136.8) = 134.88.
    const float m = juce::jmin (ch, 2.0f * cw);

    auto* first = firstComboWidget.get();
    auto* second = secondComboWidget.get();

    switch (kind)
    {
        case Kind::knob:
        case Kind::levelKnob:
        {
            // The knobs sit half a cell right of the bounds' centre, which undoes the grid's
            // half-cell shift: column 0's bounds start at -415 units, so its cx is 0 and sx lands
            // at 415 units.
            const float sx = cx + 0.5f * cw;
            place (mainSliderWidget.get(), 0.56f * m, 0.56f * m, sx, cy + 0.2f * ch);

            if (kind == Kind::knob)
                place (icon.get(), 0.28f * m, 0.28f * m, sx, cy + 0.55f * ch);
            else
                place (icon.get(), 6.0f * cw / 20.0f, 6.0f * ch / 20.0f, sx, cy + 0.55f * ch);

            if (first != nullptr && second != nullptr)
            {
                placeCombo (second, 0.45f * cw, 0.18f * ch, sx - 0.225f * cw, cy - 0.1875f * ch);
                placeCombo (first, 0.45f * cw, 0.18f * ch, sx + 0.225f * cw, cy - 0.1875f * ch);
            }
            else
            {
                placeCombo (first != nullptr ? first : second, 2.0f * cw / 3.0f, 0.18f * ch, sx, cy - 0.1875f * ch);
            }
            break;
        }

        case Kind::lfoEgKnob:
        case Kind::depthKnob:
            place (mainSliderWidget.get(), 0.45f * m, 0.45f * m, cx, (cy - 0.0625f * ch) + ch / 12.0f);
            // The icon height is truncated twice: 6 * ch to an int, then divided by 30 in integer
            // arithmetic, e.g. ch 134.88 gives 809 / 30 = 26.
            place (icon.get(), cw, (float) ((int) (6.0f * ch) / 30), cx, cy + 0.3125f * ch);

            if (first != nullptr && second != nullptr)
            {
                placeCombo (second, 0.45f * cw, 0.24f * ch, cx - 0.225f * cw, cy - 0.3125f * ch);
                placeCombo (first, 0.45f * cw, 0.24f * ch, cx + 0.225f * cw, cy - 0.3125f * ch);
            }
            else
            {
                // A second combo box without a first is not placed.
                placeCombo (first, 2.0f * cw / 3.0f, 0.24f * ch, cx, cy - 0.3125f * ch);
            }
            break;

        case Kind::modulationAmount:
            place (mainSliderWidget.get(), 0.45f * m, 0.45f * m, cx, (cy - 0.0625f * ch) + ch / 12.0f);
            place (secondSliderWidget.get(), 0.28f * m, 0.28f * m, cx + 0.45f * cw, cy - 0.0625f * ch);
            placeCombo (first, 12.0f * cw / 15.0f, 0.24f * ch, cx + cw / 10.0f, cy - 0.3125f * ch);
            place (icon.get(), cw, 5.0f * ch / 30.0f, cx, cy + 0.3125f * ch);
            break;

        case Kind::lfoWaveform:
            placeCombo (first, 2.0f * cw / 3.0f, 0.24f * ch, cx, cy);
            place (icon.get(), cw, 6.0f * ch / 30.0f, cx, cy + 0.3125f * ch);
            break;

        case Kind::presetButton:
        case Kind::inert:
            place (icon.get(), 0.5f * cw, 0.5f * ch, cx, cy);
            break;
    }

    place (toggleWidget.get(), cw, 3.0f * ch / 12.0f, cx, cy - 0.3125f * ch);
}

void PanelControl::setLookAndFeel (juce::LookAndFeel* look)
{
    for (juce::Component* widget : { (juce::Component*) mainSliderWidget.get(), (juce::Component*) secondSliderWidget.get(),
                                     (juce::Component*) firstComboWidget.get(), (juce::Component*) secondComboWidget.get(),
                                     (juce::Component*) icon.get(), (juce::Component*) toggleWidget.get() })
        if (widget != nullptr)
            widget->setLookAndFeel (look);
}

//==============================================================================
void PanelControl::store (PanelParameter& parameter, int newValue)
{
    // Every widget change passes through here, so a record's value is always what clamp returns
    // for it.
    parameter.value = parameter.clamp (newValue);
    parameter.updateWire();
}

void PanelControl::sliderValueChanged (juce::Slider* slider)
{
    // While a clock-sync division is chosen (or nothing is) the frequency knob has no say.
    if (getControlNumber() == PanelCatalogue::clockSyncControl && firstComboWidget != nullptr
        && firstComboWidget->getSelectedItemIndex() != 0)
        return;

    if (slider == nullptr)
        return;

    if (slider == mainSliderWidget.get())
    {
        store (parameters[mainSlider], (int) slider->getValue());
        owner.sendParameter (parameters[mainSlider]);
        // With sendNotification an icon that was off reaches buttonClicked, which selects the
        // module or resends the section's record.
        icon->setToggleState (true, juce::sendNotification);
    }
    else if (slider == secondSliderWidget.get())
    {
        store (parameters[secondSlider], (int) slider->getValue());
        owner.sendParameter (parameters[secondSlider]);
        icon->setToggleState (true, juce::dontSendNotification);
    }
}

void PanelControl::comboBoxChanged (juce::ComboBox* box)
{
    if (box == nullptr)
        return;

    PanelParameter* sent = nullptr;
    // getSelectedId is 0 when nothing is chosen, which gives -1 on the default path.
    const int id = box->getSelectedId();

    if (box == firstComboWidget.get())
    {
        int newValue = id - 1;

        if (getControlNumber() == PanelCatalogue::clockSyncControl)
        {
            if (mainSliderWidget != nullptr)
                mainSliderWidget->setEnabled (id <= 1);

            // e.g. id 3, "1/32", gives -2.
            newValue = 1 - id;  // "OFF" 0, the divisions -1..-33
        }
        else if (getControlNumber() == PanelCatalogue::egChoiceControl)
        {
            // Kept as the synthesizer holds it: 0..3 for EG1..EG4, the module's own EG above.
            newValue = id > 1 ? id - 2 : PanelCatalogue::ownEnvelope;
        }

        sent = &parameters[firstCombo];
        store (*sent, newValue);
    }
    else if (box == secondComboWidget.get())
    {
        sent = &parameters[secondCombo];
        store (*sent, id - 1);
    }
    else
    {
        return;
    }

    owner.sendParameter (*sent);

    if (getIconGroup() == moduleSelect)
    {
        // An option of a module selects that module, as a press on its knob does; the
        // option just sent stays the one shown.
        const bool wasSelected = icon->getToggleState();
        // If the icon was off, the notification runs selectModule, which makes the main record
        // active; the lines below then make the combo's record active again.
        icon->setToggleState (true, juce::sendNotification);

        if (! wasSelected)
        {
            owner.setActiveParameter (sent);
            owner.updateValueDisplay();
        }
    }
    else
    {
        // Other groups light the icon without notification, so resendSection does not send a
        // second record.
        icon->setToggleState (true, juce::dontSendNotification);
    }
}

void PanelControl::buttonClicked (juce::Button* button)
{
    if (button == nullptr)
        return;

    const bool on = button->getToggleState();

    if (button == toggleWidget.get())
    {
        store (parameters[toggle], on ? 1 : 0);
        owner.sendParameter (parameters[toggle]);
        owner.updateValueDisplay();
        icon->setToggleState (true, juce::dontSendNotification);
        return;
    }

    // Only a click that leaves the icon on goes further; radio neighbours that JUCE switches off
    // also arrive here and stop.
    if (button != icon.get() || ! on)
        return;

    switch (button->getRadioGroupId())
    {
        case presetSelect:
            // A refused job is not retried: the next click posts it again.
            owner.postProgramChange ((juce::uint8) (parameters[toggle].parameterNumber & 0xff));
            break;

        case moduleSelect:
            selectModule();
            break;

        case sectionSelect:
            resendSection();
            break;

        default:
            break;
    }
}

void PanelControl::selectModule()
{
    auto& main = parameters[mainSlider];

    // Only the knob kinds, which sit in the moduleSelect group, reach here with fixedAddress set,
    // so only they change the active module.
    if (main.fixedAddress)
    {
        owner.setActiveModule (main.moduleNumber);
        owner.setActiveParameter (&main);
        owner.requestPanelRefresh();

        // The active module's rows now show another module: none of them is selected.
        for (int i = 0; i < owner.getNumPanelControls(); ++i)
            if (auto* other = owner.getPanelControl (i))
                if (auto& otherIcon = other->getIcon(); otherIcon.getToggleState() && otherIcon.getRadioGroupId() == sectionSelect)
                    otherIcon.setToggleState (false, juce::dontSendNotification);
    }

    owner.updateValueDisplay();
}

void PanelControl::resendSection()
{
    switch (kind)
    {
        case Kind::lfoWaveform:
            // The main record has no widget and holds 0 at the address of the waveform or of
            // the single-shot flag: the waveform choice is what the icon stands for.
            owner.sendParameter (parameters[firstCombo]);
            break;

        case Kind::modulationAmount:
        case Kind::lfoEgKnob:
        case Kind::depthKnob:
            if (getControlNumber() == PanelCatalogue::clockSyncControl && firstComboWidget != nullptr
                && firstComboWidget->getSelectedId() > 1)
            {
                // A division is chosen: the frequency record would switch it off.
                owner.sendParameter (parameters[firstCombo]);
            }
            else if (secondSliderWidget != nullptr && secondSliderWidget->isMouseDown())
            {
                owner.sendParameter (parameters[secondSlider]);
            }
            else
            {
                owner.sendParameter (parameters[mainSlider]);
            }
            break;

        case Kind::knob:
        case Kind::levelKnob:
        case Kind::presetButton:
        case Kind::inert:
            break;
    }
}

void PanelControl::restoreFromPatch (CustomSlider& slider)
{
    // Only this control's own sliders are restored; the flag is true for the second slider alone.
    if (&slider == mainSliderWidget.get())
        owner.restoreParameterFromPatch (parameters[mainSlider], false);
    else if (&slider == secondSliderWidget.get())
        owner.restoreParameterFromPatch (parameters[secondSlider], true);
    else
        return;

    // The slider's value is then handled as a user change: stored, sent and the icon lit, unless
    // the clock-sync guard stops it.
    sliderValueChanged (&slider);
}
} // namespace kelpo
