pragma Singleton
import QtQuick 2.9

// The dark look of the dialogs: every control takes its fonts, colours and sizes from here.
Item {
    // The first of names the system has, or "" when it has none (controlFont then takes the application's).
    function availableFontName(names) {
        var families = Qt.fontFamilies();
        for (var i = 0; i < names.length; ++i) {
            if (families.indexOf(names[i]) >= 0)
                return names[i];
        }
        return "";
    }

    // What a control takes of a theme font. Bold is left out: it only restates the weight. An empty family would
    // let the font matcher pick its own default, a serif face on many systems, so it becomes the application's.
    function controlFont(source) {
        return Qt.font({
            family: source.family !== "" ? source.family : Qt.application.font.family,
            italic: source.italic,
            underline: source.underline,
            pixelSize: source.pixelSize,
            weight: source.weight,
            overline: source.overline,
            strikeout: source.strikeout,
            capitalization: source.capitalization,
            letterSpacing: source.letterSpacing,
            wordSpacing: source.wordSpacing,
            hintingPreference: source.hintingPreference
        });
    }

    readonly property color gWindowBackgroundColor: "#2f3037"

    readonly property font gLabelFont: Qt.font({
        family: availableFontName(["Verdana", "Arial", "Helvetica"]),
        pixelSize: 13,
        weight: Font.Normal
    })
    readonly property int gLabelLineHeight: 19
    readonly property color gLabelColorEnabled: "#CCCCCC"
    readonly property color gLabelColorDisabled: "#787878"

    readonly property font gTitleFont: Qt.font({
        family: availableFontName(["Segoe UI Light", "Gill Sans", "Arial", "Helvetica", "Verdana"]),
        pixelSize: 26,
        weight: Font.Light
    })
    readonly property color gTitleColor: "#A6A6A6"
    readonly property int gTitlePaddingTop: 0
    readonly property int gTitlePaddingBottom: 15

    readonly property font gButtonFont: Qt.font({
        family: availableFontName(["Arial", "Helvetica", "Verdana"]),
        pixelSize: 14,
        weight: Font.Normal
    })
    readonly property color gButtonColorEnabled: "#25262a"
    readonly property color gButtonColorDisabled: "#333333"
    readonly property color gButtonColorHover: "#404040"
    readonly property color gButtonColorPressed: "#807F79"
    readonly property color gButtonColorEnabledFocused: "#25262a"
    readonly property color gButtonColorHoverFocused: "#31455f"
    readonly property color gButtonColorPressedFocused: "#3777bc"
    readonly property color gButtonBorderColorDisabled: "#333333"
    readonly property color gButtonBorderColorEnabled: "#727272"
    readonly property color gButtonBorderColorFocused: "#3777bc"
    readonly property int gButtonHeight: 30
    readonly property int gButtonPaddingH: 25

    readonly property color gSelectionBackgroundColor: "#3777bc"
    readonly property color gSelectionTextColor: "#000000"

    readonly property int gProgressBarHeight: 12
    readonly property color gProgressBarActiveColor: "#3777bc"
    readonly property color gProgressBarBackgroundEnabled: "#000000"
    readonly property color gProgressBarBackgroundDisabled: "#F0F0F0"

    readonly property font gTextAreaFont: Qt.font({
        family: availableFontName(["Courier New", "Courier", "Fixed", "monospace"]),
        pixelSize: 14
    })
    readonly property color gTextAreaBackgroundEnabled: "#212126"
    readonly property color gTextAreaBackgroundDisabled: "#212126"
    readonly property color gTextAreaColorEnabled: "#929292"
    readonly property color gTextAreaColorDisabled: "#787878"
    readonly property color gTextAreaBorderColor: "#000000"
}
