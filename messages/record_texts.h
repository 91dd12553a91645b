/*
 * Holds the recorder's words for its window, message boxes and command line as constant rows. Each
 * is made with fixed, so it is not marked for translation and its literal is what the user reads.
 * Rows with places become whole sentences once arguments are filled in by position, and some rows
 * are reasons or endings that fit into or after others. A change to the number or order of places
 * must therefore be matched where the row is filled in.
 */
#pragma once

// What slogofon-record tells the user: Russian, shown as it stands.

#include "message.h"

namespace messages::record {

// The window's title, and the application's name in message boxes.
inline constexpr Text title = fixed("Слогофон: запись голоса");
inline constexpr Text openFolderHint = fixed("Откройте папку для своего голоса: Ctrl+O.");
inline constexpr Text noFolder = fixed("Папка не открыта");

// What a screen reader calls the controls.
inline constexpr Text folderField = fixed("Папка голоса");
// Qt takes the & out of a caption and makes the letter after it the Alt key, here О. A literal &
// would have to be written twice.
inline constexpr Text openCaption = fixed("&Открыть папку…");
inline constexpr Text codeList = fixed("Звуки набора");
inline constexpr Text columnCode = fixed("Звук");
inline constexpr Text columnPrompt = fixed("Что сказать");
inline constexpr Text columnState = fixed("Записан");
inline constexpr Text columnLevel = fixed("Уровень");
inline constexpr Text micLabel = fixed("Микрофон:");
inline constexpr Text micLevel = fixed("Уровень микрофона");
// %v is not one of the places %1 to %9, so fillIn leaves it alone; it is the mark that a Qt
// progress bar replaces with its current value.
inline constexpr Text meterFormat = fixed("%v дБ");
inline constexpr Text statusLine = fixed("Что делать");
// The key in brackets is plain text and binds nothing. The status texts below name Пробел and
// Enter too, so a change of key has to reach them all.
inline constexpr Text recordCaption = fixed("&Записать (Пробел)");
inline constexpr Text stopCaption = fixed("&Стоп (Пробел)");
inline constexpr Text acceptCaption = fixed("&Принять (Enter)");
// The & stands inside the word because П is already the key of acceptCaption.
inline constexpr Text listenCaption = fixed("П&рослушать");
inline constexpr Text defaultCaption = fixed("Из &стандартного набора");
inline constexpr Text allDefaultsCaption = fixed("&Все цифры и символы из стандартного");
inline constexpr Text tryLabel = fixed("Попробовать &слово:");
inline constexpr Text tryField = fixed("Слово на пробу");
inline constexpr Text tryCaption = fixed("Ска&зать");
inline constexpr Text startCaption = fixed("Запустить Слог&офон");
inline constexpr Text chooseFolder = fixed("Папка для своего голоса");
// Has no place for the folder, so the path goes after it; the space at the end keeps the two
// apart.
inline constexpr Text folderShown = fixed("Папка: ");

// What the status line says as the work goes on.
inline constexpr Text allRecorded = fixed("Все звуки записаны. Слово на пробу или «Запустить Слогофон».");
// Three counts by position: all that is left, what must be said, and what the standard set can
// supply. Swapped arguments would still give a sentence, only a false one.
inline constexpr Text leftToRecord = fixed("Осталось записать: %1 (сказать: %2, можно взять из стандартного набора: %3). Пробел — запись, Enter — принять.");
inline constexpr Text leftToSay = fixed("Осталось сказать: %1. Пробел — запись, Enter — принять.");
inline constexpr Text takenFromDefault = fixed("Из стандартного набора взято: %1.");
inline constexpr Text yes = fixed("да");
inline constexpr Text no = fixed("нет");
// Starts with a comma so that it can follow another text, as in «да, новый дубль».
inline constexpr Text newTake = fixed(", новый дубль");
inline constexpr Text levelShown = fixed("%1 дБ");
inline constexpr Text listeningStopped = fixed("Запись остановлена.");
inline constexpr Text micStarting = fixed("Микрофон включается…");
inline constexpr Text speakNow = fixed("Говорите: %1");
inline constexpr Text takeReady = fixed("Дубль готов: Enter — принять, Пробел — записать заново, «Прослушать» — ещё раз.");
inline constexpr Text typeAWord = fixed("Напишите слово, чтобы его услышать.");
inline constexpr Text notSounding = fixed("Не звучит: %1");
inline constexpr Text setComplete = fixed("Все звуки записаны.");
inline constexpr Text writtenAlone = fixed("(тишина, пишется сама)");
// The space in front lets it follow a prompt directly, while writtenAlone has none and can stand
// by itself.
inline constexpr Text sameAsWritten = fixed(" (пишется сама)");

// Message boxes.
inline constexpr Text noMicrophone = fixed("Нет микрофона: %1. Подключите микрофон и нажмите Пробел ещё раз.");
inline constexpr Text onlySilence = fixed("Микрофон ничего не слышит. Проверьте, что он подключён и не выключен, и нажмите Пробел ещё раз. Ничего не записано.");
inline constexpr Text cannotWrite = fixed("Не удаётся записать: %1");
inline constexpr Text cannotStart = fixed("Не удаётся запустить Слогофон.");
inline constexpr Text offerStart = fixed("Все звуки записаны. Запустить Слогофон с этим голосом?");
// This and notNow read as the answers to the question in offerStart.
inline constexpr Text startNow = fixed("Запустить");
inline constexpr Text notNow = fixed("Не сейчас");
inline constexpr Text noDefaultSet = fixed("Не найден стандартный набор записей Слогофона: переустановите программу.");

// The command line.
inline constexpr Text description = fixed("Записывает свой голос для Слогофона: по одной записи на каждый звук.");
inline constexpr Text folderArgument = fixed("ПАПКА");
inline constexpr Text folderArgumentHelp = fixed("папка голоса (в ней будет sounds/)");

// What the voice folder, the takes and the microphone tell.
inline constexpr Text noDefaultSounds = fixed("Нет стандартного набора записей в %1");
inline constexpr Text cannotMakeFolder = fixed("Не удаётся создать папку %1: %2");
// %1 the lock file that holds the folder for one recorder.
inline constexpr Text cannotLockFolder = fixed("Не удаётся открыть файл блокировки папки %1: %2");
// A reason, not a sentence: in lower case and without a full stop, it fits after the colon of a
// row such as cannotMakeFolder, as its %2.
inline constexpr Text fileInTheWay = fixed("на этом месте лежит файл");
inline constexpr Text isTheDefaultSet = fixed("В папке %1 стандартный набор записей: для своего голоса выберите другую");
inline constexpr Text cannotWriteFolder = fixed("Не удаётся записать в папку: %1");
inline constexpr Text openElsewhere = fixed("Папка %1 уже открыта в другом окне записи голоса. Закройте её там или выберите другую папку.");
// A file and why it failed: «/home/…/sounds/а.wav»: на диске нет места.
inline constexpr Text fileAndReason = fixed("«%1»: %2");
// %1 is what to say, so the user sees the prompt again together with the complaint; tooShort works
// the same way.
inline constexpr Text heardNothing = fixed("Ничего не слышно. Скажите погромче: %1");
inline constexpr Text tooShort = fixed("Слишком коротко. Скажите ещё раз, чуть протяжнее: %1");
inline constexpr Text cannotCut = fixed("Запись не разрезать: %1");
inline constexpr Text noTakeFolder = fixed("Не удаётся создать временную папку для дублей");
inline constexpr Text cannotKeepTake = fixed("Дубль не сохранить: %1");
// «он» is the microphone, so this reads properly only inside a row that names it, such as
// noMicrophone. That row puts the full stop after %1 itself.
inline constexpr Text inputStopped = fixed("он перестал присылать звук");

// What the sound server lists the microphone's stream as.
inline constexpr Text captureName = fixed("Слогофон: запись");

// What to say, and the groups of the list.
inline constexpr Text vowelPrompt = fixed("%1 — долго");
// A row of its own, as vowelPrompt filled with «е» would give just «е — долго», without the
// warning against a «й» in front.
inline constexpr Text ePrompt = fixed("е — долго, без «й», как в «лес»");
inline constexpr Text sameAsPrompt = fixed("как «%1»");
inline constexpr Text asInDefaultSet = fixed("как в стандартном наборе");
inline constexpr Text pause = fixed("пауза");
inline constexpr Text empty = fixed("пусто");
// From here on the rows are headings of groups, with no places to fill.
inline constexpr Text vowels = fixed("Гласные");
inline constexpr Text hardConsonants = fixed("Твёрдые согласные");
inline constexpr Text softConsonants = fixed("Мягкие согласные");
inline constexpr Text yot = fixed("Й");
inline constexpr Text signsAndPauses = fixed("Знаки и паузы");
inline constexpr Text digitsAndSymbols = fixed("Цифры и символы");
inline constexpr Text otherLetters = fixed("Другие буквы");

} // namespace messages::record
