#pragma once

namespace kelpo
{
/** Index and role of a parameter record within its control. */
enum PanelParameterRole : int
{
    mainSlider = 0,
    secondSlider = 1,
    firstCombo = 2,
    toggle = 3,
    secondCombo = 4,
    numPanelParameterRoles = 5
};
} // namespace kelpo
