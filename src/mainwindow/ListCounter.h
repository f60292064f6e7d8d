#pragma once

namespace qrvn {

class ControlModel;

// `updateCount`: the list counter `totalCount` for the page `selectedPage` of the page
// panel (0-based): "Total PDFs on List : " with the row count of the "PDF Optimizer",
// "Bates Numbering" or "PDF Merger" list on those pages, "Total Files On List : " with
// that of the "Filename Changer" list there, and with that of the "Control Center" list on
// every other page. Main thread only.
void updateCount(ControlModel& controls, int selectedPage);

}  // namespace qrvn
