// The languages the editor colors, as data: word lists, patterns, comment prefixes, multi-line
// regions and colors, one definition per language.

#include <sstream>

#include "service/syntax/syntax_highlighter.hpp"

namespace velmora {

namespace {

// Splits on runs of whitespace, so the trailing space each list literal ends with adds no empty
// word: "a  b " gives {"a", "b"}, and text of only spaces gives an empty list.
std::vector<std::string> words(std::string_view text) {
    std::vector<std::string> out;
    std::istringstream in{std::string(text)};
    for (std::string word; in >> word;) out.push_back(word);
    return out;
}

/// The number pattern of every language: the alternatives in order, never glued to a word, a
/// dot or a "$" on either side.
std::string number_pattern(std::initializer_list<std::string_view> alternatives) {
    // The lookbehind and the closing lookahead share one class, so a match can neither start right
    // after nor end right before a letter, digit, "_", "." or "$". With alternatives {"0",
    // "[1-9]\d*"}, "x12" yields nothing at "1" because "x" precedes it, and in "07" the "0" fails
    // because "7" follows it while "[1-9]" cannot start at "0".
    std::string out = "(?<![0-9A-Za-z_.$])(?:";
    bool first = true;
    for (std::string_view alternative : alternatives) {
        // A "|" goes between alternatives, never before the first, so three alternatives give
        // "a|b|c".
        if (!first) out += '|';
        out += alternative;
        first = false;
    }
    return out + ")(?![0-9A-Za-z_.$])";
}

/// Extra groups are token types of the same name.
std::vector<std::pair<std::string, std::string>> groups_as_types(
    std::initializer_list<std::string_view> names) {
    std::vector<std::pair<std::string, std::string>> out;
    // Each name is paired with itself, so {"symbols"} gives {{"symbols", "symbols"}}. The names
    // passed below are exactly those of each language's (?P<name>...) groups.
    for (std::string_view name : names) out.emplace_back(name, name);
    return out;
}

/// The text matched literally by a pattern.
std::string pattern_escaped(std::string_view text) {
    std::string out;
    for (char c : text) {
        // ASCII letters, digits and "_" stay bare, since a backslash before them can form an
        // escape such as \d. Every other ASCII byte gets a backslash. Bytes from 0x80 up are left
        // alone, so multi-byte UTF-8 characters stay whole. "==" becomes "\=\=" and "a.b" becomes
        // "a\.b".
        bool plain = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                     c == '_' || static_cast<unsigned char>(c) >= 0x80;
        if (!plain) out += '\\';
        out += c;
    }
    return out;
}

// A quote, then escaped characters or anything but that quote, a backslash or a line break, then
// the same quote.
constexpr std::string_view QUOTED_STRING = R"re((['\"])(?:\\.|(?!\1)[^\\\n])*\1)re";

// Python: "#" line comments, regions between triple quotes of either kind, and "def", "lambda" and
// "class" colored through a group of their own.
LanguageDefinition python() {
    LanguageDefinition l;
    l.name = "python";
    l.extensions = {".py", ".pyw", ".pyi"};
    l.keywords = words(
        "False None True and as assert async await break continue del elif else except finally for "
        "from global if import in is nonlocal not or pass raise return try while with yield ");
    l.builtins = words(
        "ArithmeticError AssertionError AttributeError BaseException BlockingIOError "
        "BrokenPipeError BufferError BytesWarning ChildProcessError ConnectionAbortedError "
        "ConnectionError ConnectionRefusedError ConnectionResetError DeprecationWarning EOFError "
        "Ellipsis EncodingWarning EnvironmentError Exception False FileExistsError "
        "FileNotFoundError FloatingPointError FutureWarning GeneratorExit IOError ImportError "
        "ImportWarning IndentationError IndexError InterruptedError IsADirectoryError KeyError "
        "KeyboardInterrupt LookupError MemoryError ModuleNotFoundError NameError None "
        "NotADirectoryError NotImplemented NotImplementedError OSError OverflowError "
        "PendingDeprecationWarning PermissionError ProcessLookupError RecursionError "
        "ReferenceError "
        "ResourceWarning RuntimeError RuntimeWarning StopAsyncIteration StopIteration SyntaxError "
        "SyntaxWarning SystemError SystemExit TabError TimeoutError True TypeError "
        "UnboundLocalError UnicodeDecodeError UnicodeEncodeError UnicodeError "
        "UnicodeTranslateError "
        "UnicodeWarning UserWarning ValueError Warning ZeroDivisionError abs aiter all anext any "
        "ascii bin bool breakpoint bytearray bytes callable chr classmethod compile complex "
        "delattr "
        "dict dir divmod enumerate eval exec filter float format frozenset getattr globals hasattr "
        "hash hex id input int isinstance issubclass iter len list locals map max memoryview min "
        "next object oct open ord pow print property range repr reversed round set setattr slice "
        "sorted staticmethod str sum super tuple type vars zip ");
    // Underscores may stand singly between digits: "1_000" matches whole, while in "1__0" the "1"
    // is followed by "_", which the lookahead rejects, so nothing matches. For "3j" the fourth
    // alternative first takes "3", the lookahead refuses the "j", and backtracking reaches the
    // last, imaginary alternative, which takes all of "3j".
    l.number_pattern = number_pattern({
        R"re(0[bB][01](?:_?[01])*)re",
        R"re(0[oO][0-7](?:_?[0-7])*)re",
        R"re(0[xX][0-9a-fA-F](?:_?[0-9a-fA-F])*)re",
        R"re([1-9](?:_?\d)*(?:\.\d(?:_?\d)*)?(?:[eE][+-]?\d(?:_?\d)*)?)re",
        R"re(\.\d(?:_?\d)*(?:[eE][+-]?\d(?:_?\d)*)?)re",
        R"re(0)re",
        // An imaginary literal, with an optional real part before it.
        R"re((?:[1-9](?:_?\d)*(?:\.\d(?:_?\d)*)?(?:[eE][+-]?\d(?:_?\d)*)?)?)re"
        R"re([+-]?\d(?:_?\d)*(?:\.\d(?:_?\d)*)?(?:[eE][+-]?\d(?:_?\d)*)?[jJ])re",
    });
    // def, lambda and class are absent from the keyword list and get their color only through
    // decl_keyword. Both group names appear again in extra_group_to_token and token_color_map
    // below.
    l.extra_plain_patterns = {
        R"re((?P<decl_keyword>\b(?:def|lambda|class)\b))re",
        R"re((?P<symbols>[\[\]\{\}\(\)\+\-\*\/\=\%\<\>\&\|\^\~\.\@]))re",
    };
    l.extra_group_to_token = groups_as_types({"decl_keyword", "symbols"});
    l.simple_string_pattern = QUOTED_STRING;
    l.line_comment_prefixes = {"#"};
    // Both triple-quote forms open a multi-line region. Unlike java, python sets no end pattern or
    // state token for them.
    l.multiline_delimiters = {R"re(""")re", "'''"};
    l.token_color_map = {{"decl_keyword", "magenta"}, {"symbols", "yellow"}};
    return l;
}

LanguageDefinition java() {
    LanguageDefinition l;
    l.name = "java";
    l.extensions = {".java"};
    // "non-sealed" stays one word because words() splits only on whitespace.
    l.keywords = words(
        "assert break case catch const continue default do else enum finally for goto if "
        "instanceof "
        "native new return strictfp super switch synchronized this throw throws transient try "
        "volatile while true false null var record sealed permits non-sealed ");
    l.builtins = words(
        "toString equals hashCode getClass clone wait notify notifyAll currentTimeMillis nanoTime "
        "exit gc getProperty getenv arraycopy lineSeparator abs max min sqrt pow round ceil floor "
        "random sin cos tan log log10 exp length isEmpty charAt substring indexOf lastIndexOf "
        "contains equalsIgnoreCase toUpperCase toLowerCase trim replace replaceAll split "
        "startsWith "
        "endsWith valueOf format parseInt parseDouble parseLong compareTo print println printf ");
    // The decimal alternative allows leading zeros and one suffix letter, so "0777", "10L",
    // "1_000" and "1.5f" each match whole. Binary and hex accept only an l or L suffix.
    l.number_pattern = number_pattern({
        R"re(0[bB][01](?:_?[01])*[lL]?)re",
        R"re(0[xX][0-9a-fA-F](?:_?[0-9a-fA-F])*[lL]?)re",
        R"re(\d(?:_?\d)*(?:\.\d(?:_?\d)*)?(?:[eE][+-]?\d(?:_?\d)*)?[fFdDlL]?)re",
        R"re(\.\d(?:_?\d)*(?:[eE][+-]?\d(?:_?\d)*)?[fFdD]?)re",
    });
    // The object_keyword pattern is two raw literals that the compiler joins. The first ends with
    // "|", so "interface" and "boolean" sit in the same alternation.
    l.extra_plain_patterns = {
        R"re((?P<import_keyword>\b(?:import|package)\b))re",
        R"re((?P<object_keyword>\b(?:boolean|double|float|char|long|int|short|byte|void|public|)re"
        R"re(private|protected|final|static|abstract|class|extends|implements|interface)\b))re",
        R"re((?P<symbols>[\[\]\{\}\(\)\+\-\*\/\=\%\<\>\&\|\^\~\.\@]))re",
    };
    l.extra_group_to_token = groups_as_types({"import_keyword", "object_keyword", "symbols"});
    l.simple_string_pattern = QUOTED_STRING;
    l.line_comment_prefixes = {"//"};
    l.multiline_delimiters = {R"re(/\*)re", R"re(""")re"};
    l.multiline_end_delimiters = {{R"re(/\*)re", {R"re(\*/)re", {}}}};
    l.state_token_map = {{R"re(/\*)re", "comment"}, {R"re(""")re", "string"}};
    l.token_color_map = {
        {"import_keyword", "red"}, {"object_keyword", "magenta"}, {"symbols", "yellow"}};
    return l;
}

// AutoIt: ";" line comments, "#cs"/"#comments-start" block comments, and separate groups for "#"
// directives, "@" macros and "$" variables.
LanguageDefinition autoit() {
    LanguageDefinition l;
    l.name = "autoit";
    l.extensions = {".au3"};
    l.keywords = words(
        "False True ContinueCase ContinueLoop Default Dim Global Local Const Do Until Enum Exit "
        "ExitLoop For To Step Next In Func Return EndFunc If Then ElseIf Else EndIf Null ReDim "
        "Select Case EndSelect Static Switch EndSwitch Volatile While WEnd With EndWith ByRef And "
        "Or Not ");
    l.keywords_case_insensitive = true;
    l.builtins = words(
        "Function Abs ACos AdlibRegister AdlibUnRegister Asc AscW ASin Assign ATan AutoItSetOption "
        "AutoItWinGetTitle AutoItWinSetTitle Beep Binary BinaryLen BinaryMid BinaryToString BitAND "
        "BitNOT BitOR BitRotate BitShift BitXOR BlockInput Break Call CDTray Ceiling Chr ChrW "
        "ClipGet ClipPut ConsoleRead ConsoleWrite ConsoleWriteError ControlClick ControlCommand "
        "ControlDisable ControlEnable ControlFocus ControlGetFocus ControlGetHandle ControlGetPos "
        "ControlGetText ControlHide ControlListView ControlMove ControlSend ControlSetText "
        "ControlShow ControlTreeView Cos Dec DirCopy DirCreate DirGetSize DirMove DirRemove "
        "DllCall "
        "DllCallAddress DllCallbackFree DllCallbackGetPtr DllCallbackRegister DllClose DllOpen "
        "DllStructCreate DllStructGetData DllStructGetPtr DllStructGetSize DllStructSetData "
        "DriveGetDrive DriveGetFileSystem DriveGetLabel DriveGetSerial DriveGetType DriveMapAdd "
        "DriveMapDel DriveMapGet DriveSetLabel DriveSpaceFree DriveSpaceTotal DriveStatus EnvGet "
        "EnvSet EnvUpdate Eval Execute Exp FileChangeDir FileClose FileCopy FileCreateNTFSLink "
        "FileCreateShortcut FileDelete FileExists FileFindFirstFile FileFindNextFile FileFlush "
        "FileGetAttrib FileGetEncoding FileGetLongName FileGetPos FileGetShortcut FileGetShortName "
        "FileGetSize FileGetTime FileGetVersion FileInstall FileMove FileOpen FileOpenDialog "
        "FileRead FileReadLine FileReadToArray FileRecycle FileRecycleEmpty FileSaveDialog "
        "FileSelectFolder FileSetAttrib FileSetEnd FileSetPos FileSetTime FileWrite FileWriteLine "
        "Floor FtpSetProxy FuncName GUICreate GUICtrlCreateAvi GUICtrlCreateButton "
        "GUICtrlCreateCheckbox GUICtrlCreateCombo GUICtrlCreateContextMenu GUICtrlCreateDate "
        "GUICtrlCreateDummy GUICtrlCreateEdit GUICtrlCreateGraphic GUICtrlCreateGroup "
        "GUICtrlCreateIcon GUICtrlCreateInput GUICtrlCreateLabel GUICtrlCreateList "
        "GUICtrlCreateListView GUICtrlCreateListViewItem GUICtrlCreateMenu GUICtrlCreateMenuItem "
        "GUICtrlCreateMonthCal GUICtrlCreateObj GUICtrlCreatePic GUICtrlCreateProgress "
        "GUICtrlCreateRadio GUICtrlCreateSlider GUICtrlCreateTab GUICtrlCreateTabItem "
        "GUICtrlCreateTreeView GUICtrlCreateTreeViewItem GUICtrlCreateUpdown GUICtrlDelete "
        "GUICtrlGetHandle GUICtrlGetState GUICtrlRead GUICtrlRecvMsg GUICtrlRegisterListViewSort "
        "GUICtrlSendMsg GUICtrlSendToDummy GUICtrlSetBkColor GUICtrlSetColor GUICtrlSetCursor "
        "GUICtrlSetData GUICtrlSetDefBkColor GUICtrlSetDefColor GUICtrlSetFont GUICtrlSetGraphic "
        "GUICtrlSetImage GUICtrlSetLimit GUICtrlSetOnEvent GUICtrlSetPos GUICtrlSetResizing "
        "GUICtrlSetState GUICtrlSetStyle GUICtrlSetTip GUIDelete GUIGetCursorInfo GUIGetMsg "
        "GUIGetStyle GUIRegisterMsg GUISetAccelerators GUISetBkColor GUISetCoord GUISetCursor "
        "GUISetFont GUISetHelp GUISetIcon GUISetOnEvent GUISetState GUISetStyle GUIStartGroup "
        "GUISwitch Hex HotKeySet HttpSetProxy HttpSetUserAgent HWnd InetClose InetGet InetGetInfo "
        "InetGetSize InetRead IniDelete IniRead IniReadSection IniReadSectionNames "
        "IniRenameSection "
        "IniWrite IniWriteSection InputBox Int IsAdmin IsArray IsBinary IsBool IsDeclared "
        "IsDllStruct IsFloat IsFunc IsHWnd IsInt IsKeyword IsMap IsNumber IsObj IsPtr IsString Log "
        "MapAppend MapExists MapKeys MapRemove MemGetStats Mod MouseClick MouseClickDrag MouseDown "
        "MouseGetCursor MouseGetPos MouseMove MouseUp MouseWheel MsgBox Number ObjCreate "
        "ObjCreateInterface ObjEvent ObjGet ObjName OnAutoItExitRegister OnAutoItExitUnRegister "
        "Ping PixelChecksum PixelGetColor PixelSearch ProcessClose ProcessExists ProcessGetStats "
        "ProcessList ProcessSetPriority ProcessWait ProcessWaitClose ProgressOff ProgressOn "
        "ProgressSet Ptr Random RegDelete RegEnumKey RegEnumVal RegRead RegWrite Round Run RunAs "
        "RunAsWait RunWait Send SendKeepActive SetError SetExtended ShellExecute ShellExecuteWait "
        "Shutdown Sin Sleep SoundPlay SoundSetWaveVolume SplashImageOn SplashOff SplashTextOn Sqrt "
        "SRandom StatusbarGetText StderrRead StdinWrite StdioClose StdoutRead String StringAddCR "
        "StringCompare StringFormat StringFromASCIIArray StringInStr StringIsAlNum StringIsAlpha "
        "StringIsASCII StringIsDigit StringIsFloat StringIsInt StringIsLower StringIsSpace "
        "StringIsUpper StringIsXDigit StringLeft StringLen StringLower StringMid StringRegExp "
        "StringRegExpReplace StringReplace StringReverse StringRight StringSplit StringStripCR "
        "StringStripWS StringToASCIIArray StringToBinary StringTrimLeft StringTrimRight "
        "StringUpper "
        "Tan TCPAccept TCPCloseSocket TCPConnect TCPListen TCPNameToIP TCPRecv TCPSend TCPShutdown "
        "TCPStartup TimerDiff TimerInit ToolTip TrayCreateItem TrayCreateMenu TrayGetMsg "
        "TrayItemDelete TrayItemGetHandle TrayItemGetState TrayItemGetText TrayItemSetOnEvent "
        "TrayItemSetState TrayItemSetText TraySetClick TraySetIcon TraySetOnEvent TraySetPauseIcon "
        "TraySetState TraySetToolTip TrayTip UBound UDPBind UDPCloseSocket UDPOpen UDPRecv UDPSend "
        "VarGetType WinActivate WinActive WinClose WinExists WinFlash WinGetCaretPos "
        "WinGetClassList WinGetClientSize WinGetHandle WinGetPos WinGetProcess WinGetState "
        "WinGetText WinGetTitle WinKill WinList WinMenuSelectItem WinMinimizeAll "
        "WinMinimizeAllUndo "
        "WinMove WinSetOnTop WinSetState WinSetTitle WinSetTrans WinWait WinWaitActive "
        "WinWaitClose "
        "WinWaitNotActive ");
    l.builtins_case_insensitive = true;
    // The hex alternative takes zero or more digits and the exponent zero or more, so "0x" and
    // "1e" alone still match. "1." matches as well, because the fraction digits are optional.
    l.number_pattern = number_pattern({
        R"re(0[xX][0-9a-fA-F]*)re",
        R"re(\d+(?:\.\d*)?(?:[eE][+-]?\d*)?)re",
        R"re(\.\d+(?:[eE][+-]?\d*)?)re",
    });
    // "include-once" must come before "include": with "include" first, "#include-once" would match
    // as "#include", because \b holds between "e" and "-". The at_keywords pattern is made of
    // ordinary literals joined by the compiler, so its closing "\\b" reaches the pattern as \b.
    // Each (?i:...) group ignores case, so "#INCLUDE" and "@scriptdir" match too.
    // "AutoIt3Wrapper.*" takes the rest of the text after the word, backtracking to its last word
    // boundary.
    l.extra_plain_patterns = {
        R"re((?P<hashtag_keywords>(?i:#(?:include-once|include|NoTrayIcon|)re"
        R"re(OnAutoItStartRegister|pragma|RequireAdmin))\b))re",
        R"re((?P<preproccesing>(?i:#(?:Region|EndRegion|AutoIt3Wrapper.*))\b))re",
        "(?P<at_keywords>(?i:@(?:"
        "AppDataCommonDir|AppDataDir|AutoItExe|AutoItPID|AutoItVersion|AutoItX64|"
        "COM_EventObj|CommonFilesDir|Compiled|ComputerName|ComS[p]ec|primary|CPUArch|CR|CRLF|"
        "DesktopCommonDir|DesktopDepth|DesktopDir|DesktopHeight|DesktopRefresh|DesktopWidth|"
        "DocumentsCommonDir|error|exitCode|exitMethod|extended|FavoritesCommonDir|"
        "FavoritesDir|GUI_CtrlHandle|GUI_CtrlId|GUI_DragFile|GUI_DragId|GUI_DropId|"
        "GUI_WinHandle|HomeDrive|HomePath|HomeShare|HotKeyPressed|HOUR|IPAddress1|"
        "IPAddress2|IPAddress3|IPAddress4|KBLayout|LF|LocalAppDataDir|LogonDNSDomain|"
        "LogonDomain|LogonServer|MDAY|MIN|MON|MSEC|MUILang|MyDocumentsDir|NumParams|"
        "OSArch|OSBuild|OSLang|OSServicePack|OSType|OSVersion|ProgramFilesDir|"
        "ProgramsCommonDir|ProgramsDir|ScriptDir|ScriptFullPath|ScriptLineNumber|ScriptName|"
        "SEC|StartMenuCommonDir|StartMenuDir|StartupCommonDir|StartupDir|SW_DISABLE|"
        "SW_ENABLE|SW_HIDE|SW_LOCK|SW_MAXIMIZE|SW_MINIMIZE|SW_RESTORE|SW_SHOW|"
        "SW_SHOWDEFAULT|SW_SHOWMAXIMIZED|SW_SHOWMINIMIZED|SW_SHOWMINNOACTIVE|SW_SHOWNA|"
        "SW_SHOWNOACTIVATE|SW_SHOWNORMAL|SW_UNLOCK|SystemDir|TAB|TempDir|TRAY_ID|"
        "TrayIconFlashing|TrayIconVisible|UserName|UserProfileDir|WDAY|WindowsDir|WorkingDir|"
        "YDAY|YEAR"
        "))\\b)",
        R"re((?P<variable>(?i:\$\w+)\b))re",
        R"re((?P<symbols>[\[\]\{\}\(\)\+\-\*\/\=\<\>\&\|\^\?\:]))re",
    };
    // "preproccesing" is the type's name as users' color settings know it.
    l.extra_group_to_token = groups_as_types(
        {"hashtag_keywords", "preproccesing", "at_keywords", "variable", "symbols"});
    l.simple_string_pattern = QUOTED_STRING;
    l.line_comment_prefixes = {";"};
    // The openers carry no escapes; "#", "-" and letters need none in a pattern. Each opener has
    // its own closer: "#cs" is closed by "#ce", and "#comments-start" by "#comments-end".
    l.multiline_delimiters = {"#comments-start", "#cs"};
    l.multiline_end_delimiters = {{"#comments-start", {"#comments-end", {}}}, {"#cs", {"#ce", {}}}};
    l.multiline_delimiters_case_insensitive = true;
    l.state_token_map = {{"#comments-start", "comment"}, {"#cs", "comment"}};
    // Besides its own groups, AutoIt colors the base types keyword, builtin, number, comment and
    // string. Each other language sets at most keyword among these.
    l.token_color_map = {
        {"keyword", "lightblue"}, {"builtin", "blue"},       {"number", "lightblue"},
        {"comment", "green"},     {"string", "red"},         {"hashtag_keywords", "yellow"},
        {"preproccesing", "red"}, {"at_keywords", "yellow"}, {"variable", "lightblack"},
        {"symbols", "yellow"},
    };
    return l;
}

// C and C++ share one definition. Type and storage words, preprocessor directives and a few newer
// C++ words each go to a group of their own.
LanguageDefinition c_cpp() {
    LanguageDefinition l;
    l.name = "c/c++";
    l.extensions = {".c", ".h", ".cpp", ".cxx", ".cc", ".hpp", ".hxx", ".hh", ".h++", ".c++"};
    l.keywords = words(
        "auto break case continue default do else for goto if return sizeof switch while asm "
        "typeof "
        "inline false true co_await co_return co_yield try throw this static_cast reinterpret_cast "
        "nullptr new noexcept dynamic_cast catch const_cast delete operator static_assert typeid "
        "typename alignas alignof decltype and and_eq atomic_cancel atomic_commit atomic_noexcept "
        "bitand bitor compl contract_assert not not_eq or or_eq reflexpr synchronized typename xor "
        "xor_eq ");
    l.builtins = words(
        "printf scanf fprintf fscanf sprintf sscanf snprintf fopen fclose fread fwrite fseek ftell "
        "rewind fgets fputs fputc fgetc getchar putchar puts gets malloc calloc realloc free exit "
        "abort atexit strlen strcpy strncpy strcat strncat strcmp strncmp strchr strrchr strstr "
        "strtok memset memcpy memmove memcmp memchr atoi atof atol strtol strtod strtoul rand "
        "srand "
        "abs labs div ldiv ceil floor sqrt pow fabs sin cos tan asin acos atan atan2 exp log log10 "
        "assert perror isalpha isdigit isalnum isspace isupper islower toupper tolower qsort "
        "bsearch NULL ");
    // An integer suffix: unsigned and/or long (long).
    constexpr std::string_view INT_SUFFIX = "(?:[uU](?:ll?|LL?)?|(?:ll?|LL?)[uU]?)";
    // INT_SUFFIX accepts "u", "l", "ll", "L" and "LL", with an unsigned letter before or after the
    // long part, as in "ul" and "LLU". A mixed-case long such as "lL" is not among them.
    const std::string suffix(INT_SUFFIX);
    // Octal comes before the decimal alternative, but "089" still matches there once "0[0-7]+"
    // fails at "8". The decimal alternative repeats INT_SUFFIX inline and adds one of f, F, l and
    // L, so "42ull", "1.5f" and "3e10L" each match whole. "0x1Fu" takes the hex alternative.
    l.number_pattern = number_pattern({
        "0[bB][01](?:_?[01])*" + suffix + "?",
        "0[xX][0-9a-fA-F](?:_?[0-9a-fA-F])*" + suffix + "?",
        "0[0-7]+" + suffix + "?",
        R"re(\d(?:_?\d)*(?:\.\d(?:_?\d)*)?(?:[eE][+-]?\d(?:_?\d)*)?)re"
        "(?:[uU](?:ll?|LL?)?|(?:ll?|LL?)[uU]?|[fFlL])?",
        R"re(\.\d(?:_?\d)*(?:[eE][+-]?\d(?:_?\d)*)?[fFlL]?)re",
    });
    // type_keyword is four raw literals, each ending in "|", joined into one alternation. In the
    // preprocessor group the trailing \b keeps "if" from matching alone in "#ifdef": \b fails
    // between "f" and "d", so the match can only be the whole directive word.
    l.extra_plain_patterns = {
        R"re((?P<type_keyword>\b(?:unsigned|double|signed|float|short|void|char|long|int|bool|)re"
        R"re(friend|mutable|explicit|volatile|namespace|public|protected|private|union|const|enum|)re"
        R"re(virtual|template|extern|static|register|restrict|class|final|override|thread_local|)re"
        R"re(consteval|constexpr|wchar_t)\b))re",
        R"re((?P<red_keyword>\b(?:concept|requires|constinit|using|export|import|module)\b))re",
        R"re((?P<preprocessor>#(?:include|define|defined|undef|ifdef|ifndef|elifdef|elifndef|)re"
        R"re(elif|endif|pragma|error|warning|line|embed|if|else)\b))re",
        R"re((?P<typedef>\b(?:typedef|struct)\b))re",
        R"re((?P<charclass>\b(?:char8_t|char16_t|char32_t)\b))re",
        R"re((?P<symbols>[\[\]\{\}\(\)\+\-\*\/\=\%\<\>\&\|\^\~\.\!\?\:\,\;]))re",
    };
    l.extra_group_to_token = groups_as_types(
        {"type_keyword", "red_keyword", "preprocessor", "typedef", "charclass", "symbols"});
    l.simple_string_pattern = QUOTED_STRING;
    l.line_comment_prefixes = {"//"};
    l.multiline_delimiters = {R"re(/\*)re"};
    l.multiline_end_delimiters = {{R"re(/\*)re", {R"re(\*/)re", {}}}};
    l.state_token_map = {{R"re(/\*)re", "comment"}};
    l.token_color_map = {
        {"keyword", "lightblue"}, {"type_keyword", "magenta"}, {"red_keyword", "lightred"},
        {"preprocessor", "cyan"}, {"symbols", "yellow"},       {"typedef", "red"},
        {"charclass", "yellow"},
    };
    return l;
}

// Lua: "--" line comments and long comments whose closing bracket must repeat the opener's "="
// count.
LanguageDefinition lua() {
    LanguageDefinition l;
    l.name = "lua";
    l.extensions = {".lua"};
    l.keywords = words(
        "and break do else elseif end false for function global goto if in local nil not or repeat "
        "return then true until while ");
    l.builtins = words(
        "dofile dostring next nextvar tostring print tonumber type assert error setglobal "
        "getglobal "
        "setfallback ");
    // Hex takes no fraction or exponent here. The decimal alternative accepts a bare trailing dot,
    // so "3." and "3.e2" both match.
    l.number_pattern = number_pattern({
        R"re(0[xX][0-9a-fA-F]+)re",
        R"re(\d+(?:\.\d*)?(?:[eE][+-]?\d+)?)re",
        R"re(\.\d+(?:[eE][+-]?\d+)?)re",
    });
    l.extra_plain_patterns = {
        // The attribute <const>.
        R"re((?P<const>\<const\>))re",
        R"re((?P<symbols>[\[\]\{\}\(\)\+\-\*\/\=\%\<\>\^\.\:\,\;\#\~\&\|]))re",
    };
    l.extra_group_to_token = groups_as_types({"const", "symbols"});
    l.simple_string_pattern = QUOTED_STRING;
    l.line_comment_prefixes = {"--"};
    // A long comment "--[==[" ends at the bracket with the same number of "=": "]==]".
    const std::string long_comment = R"re(--\[(=*)\[)re";
    l.multiline_delimiters = {long_comment};
    // The end pattern is empty and the function builds it from the opening match instead. For
    // "--[==[", groups[1] is "==", which pattern_escaped turns into "\=\=", giving "\]\=\=\]",
    // which matches "]==]". For "--[[" the run is empty and the end is "]]". With fewer than two
    // groups the function falls back to the same "\]\]".
    l.multiline_end_delimiters = {
        {long_comment, {"", [](const std::vector<std::string>& groups) {
                            return "\\]" + pattern_escaped(groups.size() > 1 ? groups[1] : "") +
                                   "\\]";
                        }}}};
    l.state_token_map = {{long_comment, "comment"}};
    l.token_color_map = {
        {"keyword", "lightblue"}, {"symbols", "yellow"}, {"const", "lightmagenta"}};
    return l;
}

LanguageDefinition rust() {
    LanguageDefinition l;
    l.name = "rust";
    l.extensions = {".rs"};
    l.keywords = words(
        "as await break continue else extern false for if in loop match mod move return self Self "
        "static super true type union while abstract do macro try yield raw macro_rules ");
    l.builtins = words(
        "drop Some None Ok Err Box Vec String Option Result panic assert assert_eq assert_ne "
        "println print eprintln eprint format write writeln todo unimplemented unreachable clone "
        "copy default len push pop contains iter map filter unwrap expect into from into_iter min "
        "max abs pow sqrt ");
    constexpr std::string_view INT_TYPES =
        "(?:_?(?:i8|i16|i32|i64|i128|isize|u8|u16|u32|u64|u128|usize))?";
    // The type suffix is optional and may have one "_" before it, so "0xFF_u8" and "0b1010i32"
    // both match whole.
    const std::string int_types(INT_TYPES);
    // After the first digit, digits and "_" may mix freely, trailing ones included, so "1_"
    // matches. The decimal alternative also accepts f32 and f64, so "2.5e3_f64" matches whole.
    l.number_pattern = number_pattern({
        "0[bB][01][01_]*" + int_types,
        "0[oO][0-7][0-7_]*" + int_types,
        "0[xX][0-9a-fA-F][0-9a-fA-F_]*" + int_types,
        R"re(\d[\d_]*(?:\.[\d_]+)?(?:[eE][+-]?[\d_]+)?)re"
        "(?:_?(?:f32|f64|i8|i16|i32|i64|i128|isize|u8|u16|u32|u64|u128|usize))?",
    });
    // The char pattern needs a closing quote right after one character, so "'a'" fits it. The "'a"
    // in "&'a str" fits only lifetime. macro_call takes the name together with its "!", as in
    // "println!".
    l.extra_plain_patterns = {
        R"re((?P<decl_keyword>\b(?:let|mut|struct|trait|enum|const)\b))re",
        R"re((?P<fn_keyword>\b(?:async|crate|safe|unsafe|use|pub|priv|impl|dyn|where|fn|ref|)re"
        R"re(become|box|final|gen|override|typeof|unsized|virtual)\b))re",
        R"re((?P<type_keyword>\b(?:bool|char|str|i8|i16|i32|i64|i128|isize|u8|u16|u32|u64|)re"
        R"re(u128|usize|f32|f64)\b))re",
        R"re((?P<char>'.'))re",
        R"re((?P<lifetime>'[A-Za-z_][A-Za-z0-9_]*\b))re",
        R"re((?P<macro_call>\b[A-Za-z_][A-Za-z0-9_]*!))re",
        R"re((?P<symbols>[\[\]\{\}\(\)\+\-\*\/\=\%\<\>\&\|\^\~\.\!\?\:\,\;\@\#]))re",
    };
    l.extra_group_to_token = groups_as_types({"decl_keyword", "fn_keyword", "type_keyword", "char",
                                              "lifetime", "macro_call", "symbols"});
    // Single quotes are characters and lifetimes here.
    l.simple_string_pattern = R"re("(?:\\.|[^"\\\n])*")re";
    l.line_comment_prefixes = {"//"};
    l.multiline_delimiters = {R"re(/\*)re"};
    l.multiline_end_delimiters = {{R"re(/\*)re", {R"re(\*/)re", {}}}};
    l.state_token_map = {{R"re(/\*)re", "comment"}};
    l.delimiter_escape_char = "";
    l.token_color_map = {
        {"keyword", "lightblue"},   {"decl_keyword", "magenta"}, {"fn_keyword", "red"},
        {"type_keyword", "yellow"}, {"char", "lightgreen"},      {"lifetime", "yellow"},
        {"macro_call", "blue"},     {"symbols", "lightcyan"},
    };
    return l;
}

}  // namespace

// Each call builds all six definitions anew and registers them one at a time, in the order listed.
void register_builtin_languages(SyntaxRegistry& registry) {
    for (const LanguageDefinition& language :
         {python(), java(), autoit(), c_cpp(), lua(), rust()}) {
        registry.register_language(language);
    }
}

}  // namespace velmora
