#pragma once

#include "PositionList.h"

#include <functional>
#include <string>

class CStudentStore;

// A GPA is shown with two decimals ("%.2f" in the C locale, in every locale), so several GPAs
// can show alike, while the GPA index keeps 0.0 with -0.0 and every NaN in one group although
// they show differently ("0.00"/"-0.00", "nan"/"-nan"). What the user picks is a shown text.

std::string GpaText(double gpa);

// Offers the GPA key's Value items: each shown text once, in the index's order.
void ForEachGpaText(const CStudentStore& store, const std::function<void(const std::string&)>& offer);

// Returns the students whose GPA shows as `gpa` does, in position order.
PositionList StudentsShownWithGpa(const CStudentStore& store, double gpa);
