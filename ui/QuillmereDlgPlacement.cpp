/*
 * The roster window's size, position, maximised state and column widths are kept in the profile
 * from one run to the next. OnDestroy writes them and RestorePlacement reads them back, so the two
 * must agree on key names and on the order of the widths.
 */
#include "QuillmereDlg.h"

#include "platform/Profile.h"

#include <sstream>
#include <string>

namespace {
constexpr const char* kSection = "RosterWindow";
}  // namespace

void CQuillmereDlg::RestorePlacement()
{
    qm::WindowPlacement placement;
    const int width = qm::ProfileInt(kSection, "width", 0);
    const int height = qm::ProfileInt(kSection, "height", 0);
    if (width > 0 && height > 0)
        placement.size = QSize(width, height);
    // Zero and negative coordinates are valid with several monitors, so a missing value needs a
    // default far outside them.
    constexpr int kNone = -1000000;
    const int x = qm::ProfileInt(kSection, "x", kNone);
    const int y = qm::ProfileInt(kSection, "y", kNone);
    if (x != kNone && y != kNone)
        placement.frameOrigin = QPoint(x, y);
    placement.maximised = qm::ProfileInt(kSection, "maximised", 0) != 0;
    SetWindowPlacement(placement);

    std::istringstream widths(qm::ProfileString(kSection, "columns"));
    int column = 0;
    // A width of 0 or less is skipped but still uses up its column: "120 0 80" sets columns 0 and
    // 2.
    for (int w = 0; column < RosterSort::kColumns && widths >> w; ++column)
        if (w > 0)
            m_listStudents.SetColumnWidth(column, w);
}

void CQuillmereDlg::OnDestroy()
{
    const qm::WindowPlacement placement = GetWindowPlacement();
    qm::WriteProfileInt(kSection, "width", placement.size.width());
    qm::WriteProfileInt(kSection, "height", placement.size.height());
    qm::WriteProfileInt(kSection, "maximised", placement.maximised ? 1 : 0);
    if (placement.frameOrigin) {
        qm::WriteProfileInt(kSection, "x", placement.frameOrigin->x());
        qm::WriteProfileInt(kSection, "y", placement.frameOrigin->y());
    }
    std::string widths;
    for (int column = 0; column < RosterSort::kColumns; ++column) {
        if (column > 0)
            widths += ' ';
        widths += std::to_string(m_listStudents.GetColumnWidth(column));
    }
    qm::WriteProfileString(kSection, "columns", widths);
}
