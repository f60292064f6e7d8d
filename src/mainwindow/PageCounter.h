#pragma once

namespace qrvn {

class ControlModel;

// Writes the list counter "totalCount" for the page with index `page`: the rows of that
// page's list ("Total PDFs on List : " on the optimizer, Bates and merger pages, "Total
// Files On List : " on the renaming page), and of the "Control Center" list on the
// "Control Center", "Preferences" and automator pages.
void updateCount(ControlModel& controls, int page);

}  // namespace qrvn
