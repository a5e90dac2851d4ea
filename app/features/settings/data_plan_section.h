#pragma once

#include <cstdint>
#include <variant>

#include <QString>
#include <QWidget>

class ChoiceTile;
class QComboBox;
class QLineEdit;
class QSpinBox;
class SwitchRow;
class WordWrapText;

// The allowance units the user can type in, binary as every amount the App shows.
enum class AllowanceUnit { gb, mb };

// The allowance typed as text in `unit`, in bytes; or the message saying what is wrong with it (not
// a number, zero or negative, above 1 PB).
std::variant<std::int64_t, QString> parseAllowance(const QString& text, AllowanceUnit unit);

// The settings section "Data plan": the switch, the allowance with its unit, the day the cycle starts
// on and the traffic that counts. A bad allowance shows its message under the field and changes
// nothing. Every change goes through the SettingsController.
class DataPlanSection : public QWidget {
  Q_OBJECT

 public:
  explicit DataPlanSection(QWidget* parent = nullptr);
  // Shows the stored plan.
  void refresh();

 private:
  void _setOn(bool on);
  void _applyAllowance();
  void _applyDay(int day);
  bool _validAllowance(std::int64_t* bytes);
  void _showError(const QString& message);

  SwitchRow* planRow;
  QWidget* options;
  QLineEdit* allowance;
  QComboBox* unit;
  WordWrapText* error;
  QSpinBox* resetDay;
  ChoiceTile* scope;
};
