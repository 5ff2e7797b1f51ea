#pragma once
// Form lookups shared by the forms.
#include <QString>

class QObject;
class QComboBox;

// The object owned by the owner (at any depth) under that object name; raises
// Exception "Can not find '<name>' in '<owner name>'" when there is none.
QObject *FindRequiredComponent(QObject *owner, const QString &name);
// Selects the first item whose whole text matches, ignoring case; no change
// when none matches.
void SelectComboItem(QComboBox *combo, const QString &text);
