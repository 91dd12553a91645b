#pragma once

#include "long_text.h"

#include <QLineEdit>

#include <string>

// The field that holds the sound string: an ordinary line edit to the user,
// but the string itself is kept here. Qt lays out a line edit's whole text
// each time it is set (half a second for a megabyte of codes), so a long
// string reaches the line edit only when a key is pressed in the field, the
// field comes into sight, or a screen reader may read it. The field lies out
// of sight, so nothing is lost to the eye meanwhile.
class SoundStringField : public QLineEdit {
    Q_OBJECT

public:
    // Longer strings wait for the line edit; shorter ones lay out in a few ms.
    static constexpr std::size_t kLaidOutAtOnce = kLongText;

    explicit SoundStringField(QWidget *parent);

    const std::u32string &soundString() const { return codes_; }
    void setSoundString(std::u32string codes);

signals:
    // The user changed the sound string: typed, pasted, cut or undid.
    void edited();

protected:
    bool event(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void layOut();
    void setOwnText(const QString &text);
    void takeEdit();

    std::u32string codes_;
    bool waiting_ = false;         // codes_ are not yet in the line edit
    bool selectOnLayOut_ = false;  // entered by Tab, which selects the whole text
    bool settingOwnText_ = false;  // the text changes from here, not by an edit
};
