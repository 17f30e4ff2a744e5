/*
 * VELDO: a small graphics kit for programs that draw on a 601 x 540 canvas and take one event at
 * a time from a single blocking call.
 *
 * The kit owns everything that touches the operating system: a fixed-size graphics window over an
 * off-screen canvas, a scrolling log window ("VELDO Text"), the "Run" menu with its Ctrl
 * shortcuts, a tick timer, animation control and the recording and replaying of event scripts.
 *
 * Usage: kit_open() first, then loop on kit_await_event() and draw after every event; every
 * drawing lands on the canvas at once and becomes visible when the kit next waits for an event.
 * End the loop on VELDO_QUIT and call kit_close(). A whole program:
 *
 *     #include <veldo/kit.h>
 *     int main(void) {
 *       int x, y, kind;
 *       char key;
 *       kit_open(0, 0, "", 1);
 *       kit_clear();
 *       while ((kind = kit_await_event(&x, &y, &key)) != VELDO_QUIT)
 *         if (kind == VELDO_MOUSE)
 *           kit_circle(VELDO_BLUE, x, y, 5);
 *       kit_close();
 *       return 0;
 *     }
 *
 * The rules that are easy to miss:
 *
 * - One blocking call. The program has no message loop of its own: windows are repainted, menu
 *   commands and shortcuts handled and drawings shown only while kit_await_event() waits. A long
 *   computation between two calls freezes the windows; a waiting program uses no CPU.
 *
 * - Coordinates: canvas coordinates are 32-bit signed integers with the origin (0, 0) at the
 *   centre of the graphics window's client area; x grows to the right and y grows UPWARD. The
 *   client area is 601 x 501 pixels, so x -300..300 and y -250..250 fill it exactly. The canvas is
 *   taller (540 rows): what is drawn below y = -250 lands on the canvas but is never seen. The kit
 *   neither checks nor clips coordinates; drawing outside the canvas is simply lost.
 *
 * - Colours are indices 0..23 into a fixed table of named colours (VELDO_BLACK ... VELDO_GRAY_20),
 *   and 24..255 for colours the program defines itself (kit_define_colour()).
 *
 * - Corrections: bad drawing arguments are never fatal. Each is corrected and a message naming
 *   the given and the used value is written to the log window, whether or not logging is on: a
 *   colour that is neither 0..23 nor defined by the program becomes red, a negative radius, width
 * or text size its magnitude, a text size above 127 becomes 127. Rectangle and oval corners given
 * in any order, and a line width of 0, are normalised silently.
 *
 * - Logging: while drawing-call logging is on (kit_set_logging(), Ctrl+L), every drawing call and
 *   kit_clear() write one line describing themselves to the log window, after their correction
 *   messages; the lines are quoted with each operation below. The kit starts with logging ON.
 *   Run a program with VELDO_LOG=stderr in its environment to see every log line in the terminal
 *   too, corrections included.
 *
 * - Scripts: while recording (Ctrl+R) every event kit_await_event() returns, except a quit, is
 *   written as one line to "VELDO.SCR" in the working directory; playback (Ctrl+P, Ctrl+O) feeds
 *   those events back in place of live input. Since the events are all a program sees, a program
 *   that never reads the clock replays exactly. Every kind of event has its line, the ones asked
 *   for with kit_enable_input() included (see "More input" below), and so does what the kit tells
 *   a program besides its events: the random numbers of kit_random() and the keys kit_key_down()
 *   says are held replay as they were recorded.
 *
 * - One thread: call the kit from one thread only, and call kit_open() before anything but
 *   kit_use_platform(), kit_log(), the colour look-ups and definitions, the text measurements and
 *   the loading, measuring and freeing of images and sounds. A call that needs the windows, made
 *   before kit_open(), does nothing, returns at once (kit_await_event() returns VELDO_QUIT, the
 *   others what their comment below says) and names itself in one line on stderr, once (for the
 *   sound calls: it plays nothing and returns 0).
 */
#ifndef VELDO_KIT_H
#define VELDO_KIT_H

#ifdef __cplusplus
extern "C" {
#endif

/* Lets the compiler check the arguments of the printf-like operations against their format. The
 * kit formats as C99 does on every system, Windows included (%zu, %lld), whatever the program's
 * own printf does there. */
#if defined(__MINGW32__)
#define VELDO_PRINTF(fmt, args) __attribute__((format(gnu_printf, fmt, args)))
#elif defined(__GNUC__)
#define VELDO_PRINTF(fmt, args) __attribute__((format(printf, fmt, args)))
#else
#define VELDO_PRINTF(fmt, args)
#endif

/* ---- Event kinds: what kit_await_event() returns ------------------------------------------- */

enum {
  VELDO_MOUSE = 1,    /* a left-button click; x and y hold its canvas coordinates */
  VELDO_KBD = 2,      /* a typed character; key holds it, x = y = 0 (Ctrl+letter is a shortcut) */
  VELDO_PERIODIC = 3, /* a timer tick while the animation runs (or one single step) */
  VELDO_QUIT = 4,     /* Quit, Ctrl+Q, the close box, SIGINT, SIGTERM or kit_set_animation(5) */
  /* Only a program that asked for them with kit_enable_input() receives the kinds below. */
  VELDO_KEY_PRESS = 5,    /* a special key went down (or repeats); key holds its VELDO_KEY_ code */
  VELDO_KEY_RELEASE = 6,  /* a special key came up; key holds its VELDO_KEY_ code */
  VELDO_RIGHT_CLICK = 7,  /* a right-button press; x and y hold its canvas coordinates */
  VELDO_MIDDLE_CLICK = 8, /* a middle-button press (the wheel's click); x and y as for a click */
  VELDO_MOTION = 9        /* the mouse moved over the canvas; x and y hold where it is now */
};

/* ---- What kit_enable_input() asks for (flags, added together) -------------------------------- */

enum {
  VELDO_INPUT_KEYS = 1,     /* VELDO_KEY_PRESS for the special keys below */
  VELDO_INPUT_RELEASES = 2, /* VELDO_KEY_RELEASE for the same keys */
  VELDO_INPUT_BUTTONS = 4,  /* VELDO_RIGHT_CLICK and VELDO_MIDDLE_CLICK */
  VELDO_INPUT_MOTION = 8,   /* VELDO_MOTION */
  VELDO_INPUT_ALL = 15      /* all of them */
};

/* ---- Special keys: the codes VELDO_KEY_PRESS and VELDO_KEY_RELEASE carry in `key` ----------- */

enum {
  VELDO_KEY_LEFT = 1, /* the arrow keys */
  VELDO_KEY_UP = 2,
  VELDO_KEY_RIGHT = 3,
  VELDO_KEY_DOWN = 4,
  VELDO_KEY_HOME = 5,
  VELDO_KEY_END = 6,
  VELDO_KEY_PAGE_UP = 7,
  VELDO_KEY_PAGE_DOWN = 8,
  VELDO_KEY_ESCAPE = 9,     /* also types character 27 */
  VELDO_KEY_ENTER = 10,     /* also types character 13 */
  VELDO_KEY_TAB = 11,       /* also types character 9 */
  VELDO_KEY_BACKSPACE = 12, /* also types character 8 */
  VELDO_KEY_DELETE = 13,
  VELDO_KEY_F1 = 14, /* F1 .. F12 are VELDO_KEY_F1 + 0 .. VELDO_KEY_F1 + 11 */
  VELDO_KEY_F2 = 15,
  VELDO_KEY_F3 = 16,
  VELDO_KEY_F4 = 17,
  VELDO_KEY_F5 = 18,
  VELDO_KEY_F6 = 19,
  VELDO_KEY_F7 = 20,
  VELDO_KEY_F8 = 21,
  VELDO_KEY_F9 = 22,
  VELDO_KEY_F10 = 23,
  VELDO_KEY_F11 = 24,
  VELDO_KEY_F12 = 25
};

/* ---- Colour indices, with the colour's name in the log lines and its red, green, blue ------- */

enum {
  VELDO_BLACK = 0,         /* "black"          0   0   0 */
  VELDO_WHITE = 1,         /* "white"        255 255 255; the windows' background, kit_clear() */
  VELDO_RED = 2,           /* "red"          255   0   0; replaces every invalid colour index */
  VELDO_GREEN = 3,         /* "green"          0 255   0 */
  VELDO_BLUE = 4,          /* "blue"           0   0 255 */
  VELDO_YELLOW = 5,        /* "yellow"       255 255   0 */
  VELDO_MAGENTA = 6,       /* "magenta"      255   0 255 */
  VELDO_CYAN = 7,          /* "cyan"           0 255 255 */
  VELDO_PURPLE = 8,        /* "purple"       153   0 204 */
  VELDO_NAVY_BLUE = 9,     /* "navy blue"      0  51 153 */
  VELDO_DUSTY_PLUM = 10,   /* "dusty plum"   153 102 153 */
  VELDO_ICE_BLUE = 11,     /* "ice blue"     153 255 255 */
  VELDO_TURQUOISE = 12,    /* "turquoise"    153 255 204 */
  VELDO_ORANGE = 13,       /* "orange"       255 102   0 */
  VELDO_BROWN = 14,        /* "brown"        153 102  51 */
  VELDO_PINK = 15,         /* "pink"         255 153 204 */
  VELDO_CHALK = 16,        /* "chalk"        255 255 153 */
  VELDO_GOLD = 17,         /* "gold"         204 153  51 */
  VELDO_PEACH = 18,        /* "peach"        255 153 102 */
  VELDO_FOREST_GREEN = 19, /* "forest green"   0 102  51 */
  VELDO_SEA_GREEN = 20,    /* "sea green"     51 204 153 */
  VELDO_OLIVE = 21,        /* "olive"        153 153  51 */
  VELDO_GRAY_50 = 22,      /* "50% gray"     128 128 128 */
  VELDO_GRAY_20 = 23,      /* "20% gray"     204 204 204 */
  VELDO_COLOUR_COUNT = 24, /* how many named colours the kit has */
  /* Colours of the program's own (kit_define_colour()) take the indices from VELDO_COLOUR_COUNT
   * up to VELDO_COLOUR_LIMIT - 1, that is 24..255. */
  VELDO_COLOUR_LIMIT = 256
};

/* The longest name of a program's own colour that is kept, in bytes. */
enum { VELDO_COLOUR_NAME_MAX = 31 };

/* ---- Animation codes for kit_set_animation() ---------------------------------------------- */

enum {
  VELDO_HALT = 0, /* no ticks are delivered */
  VELDO_STEP = 1, /* one tick is delivered even while halted; the run/halt state is unchanged */
  VELDO_RUN = 2,  /* every tick is delivered */
  VELDO_END = 5   /* every later kit_await_event() returns VELDO_QUIT */
};

/* ---- Opening and closing ------------------------------------------------------------------ */

/* Chooses the platform before kit_open(): "gtk" (the default on Linux, a real desktop), "win32"
 * (the default on Windows, and there instead of "gtk") or "headless" (no display, virtual clock;
 * see veldo/headless.h). Returns 1 when the name is known, else 0; after kit_open() it returns 0
 * and changes nothing. */
int kit_use_platform(const char* name);

/* Creates the graphics window "VELDO Graphics" with its Run menu, the log window "VELDO Text",
 * the canvas and a 100 ms tick timer; the kit starts halted and with logging on. Must come before
 * any other call except kit_use_platform(). The window classes are registered only when
 * `previous_instance` is NULL; `instance`, `command_line` and `show_mode` are passed through
 * from the program's start and may be 0, "" and 1. The canvas is unspecified until the first
 * kit_clear(). From here on SIGINT and SIGTERM arrive as VELDO_QUIT, so that a program stopped
 * from outside still ends through kit_close() and keeps its recording. Without a display it prints
 * one line on stderr and ends the process with status 1. Returns 1. */
int kit_open(void* instance, void* previous_instance, const char* command_line, int show_mode);

/* Ends the kit's use: closes the script file (nothing recorded is lost), and SIGINT and SIGTERM
 * end the process again. The windows stay until the process ends. Returns 1. */
int kit_close(void);

/* Sets the tick timer's period in milliseconds (at least 1; the kit starts at 100).
 * Returns 1, or 0 before kit_open(). */
int kit_set_tick_period(int milliseconds);

/* ---- Events ------------------------------------------------------------------------------- */

/* Blocks until the next event and returns its kind (VELDO_MOUSE .. VELDO_QUIT, and the kinds
 * asked for with kit_enable_input()). All three out-parameters are always written: a click of
 * any button and a motion set x and y, a character or a special key sets key, everything else
 * leaves them 0. Windows are repainted and menu commands handled only while this call waits; a
 * waiting program uses no CPU. While the animation runs, a VELDO_PERIODIC event is returned for
 * the first tick after the call started waiting, so a tick never comes back-to-back with the
 * previous call, and ticks that came while the program was busy are not made up for. A click or
 * character is returned at once in every mode. While a script is played back, its events come
 * first and are not paced. After VELDO_QUIT the call still works: ending is the caller's job. */
int kit_await_event(int* x, int* y, char* key);

/* Sets the animation: VELDO_HALT, VELDO_STEP, VELDO_RUN or VELDO_END; other codes do nothing.
 * VELDO_END does not shorten the current wait: the next call still waits for an event, then
 * returns VELDO_QUIT. Returns 1, or 0 (and does nothing) before kit_open(). */
int kit_set_animation(int code);

/* ---- More input, asked for by the program -------------------------------------------------- */

/* Chooses which input beyond clicks and characters the program receives: the VELDO_INPUT_ flags
 * added together (VELDO_INPUT_ALL for everything, 0 for nothing more, as at the start). Each call
 * replaces the previous choice; unknown bits are ignored. Returns 1, or 0 before kit_open().
 *
 * - Special keys (VELDO_INPUT_KEYS, VELDO_INPUT_RELEASES): the arrows, Home, End, Page Up, Page
 *   Down, Escape, Enter, Tab, Backspace, Delete and F1..F12 come as VELDO_KEY_PRESS, with their
 *   VELDO_KEY_ code in `key` and x = y = 0; a key held down repeats its VELDO_KEY_PRESS as the
 *   keyboard repeats it. With VELDO_INPUT_RELEASES the release comes as VELDO_KEY_RELEASE. Escape,
 *   Enter, Tab and Backspace type their characters as before: VELDO_KBD comes right after their
 *   VELDO_KEY_PRESS. The Ctrl shortcuts come first: while Ctrl is held no key is pressed for the
 *   program (no VELDO_KEY_PRESS, no character), but releases still come, so that a program
 *   keeping track of held keys never misses one.
 * - Buttons (VELDO_INPUT_BUTTONS): a press of the right or the middle button on the canvas comes
 *   as VELDO_RIGHT_CLICK or VELDO_MIDDLE_CLICK with its canvas coordinates, as a left click does.
 * - Motion (VELDO_INPUT_MOTION): while the mouse moves over the canvas's visible part, the kit
 *   returns VELDO_MOTION with the mouse's latest canvas coordinates, at most once between two
 *   ticks of the tick timer: the first move after a tick is returned at once; later moves are
 *   held, and once the next tick has come the latest of them is returned as one event (after that
 *   tick's VELDO_PERIODIC, when the animation runs). The timer keeps ticking for this while the
 *   program is halted. So a moving mouse never floods a program, and a script holds at most one
 *   motion line per tick.
 *
 * Recorded, each of these events is one line of the script ("VELDO_DOWN(1);" for a press of
 * VELDO_KEY_LEFT, "VELDO_UP(1);" for its release, "VELDO_RIGHT(x, y);", "VELDO_WHEEL(x, y);" for
 * a middle click, "VELDO_HOVER(x, y);" for a motion); played back, it comes back exactly. A line
 * whose key is not one of the codes above cannot be played and ends playback. A script line of a
 * kind the program has not asked for ends playback as a line the kit does not know, so a program
 * that asks for nothing new sees exactly what it saw before. */
int kit_enable_input(int flags);

/* ---- Keys held ------------------------------------------------------------------------------ */

/* Whether a key is held down now: a special key by its VELDO_KEY_ code, or a character key, with a
 * code 32..126, by the character it types (a letter in either case: kit_key_down('a') and
 * kit_key_down('A') both ask about the A key; '1' and '!' are told apart by what the key typed
 * when it went down). The answer is the kit's view as of the event kit_await_event() last
 * returned: the kit follows every key going down and up in its windows, whatever the program has
 * asked for with kit_enable_input(), so a program that takes only clicks and characters gets the
 * same answers as one that takes every press and release. A key pressed while Ctrl is held is a
 * shortcut, not a key held. When the kit's windows lose the keyboard to another window, the keys
 * held are let go as if released there (a program that asked for releases gets VELDO_KEY_RELEASE
 * for them), since their releases will never reach the kit. Returns 1 or 0; 0 for a code no key
 * has, and before kit_open().
 *
 * It holds in replays: a scripted event comes with the keys as they were held at that event in the
 * recorded run. A script's press, release and character lines say most of it; where the keys held
 * differ from what those lines say (a character key was let go, or a key was pressed that the
 * program does not take as an event), the recording writes the keys held in a line of their own
 * before the event, "VELDO_ALL_HELD(3, 97);" (Right and the A key held; "VELDO_ALL_HELD();" for
 * none). A program that never calls kit_key_down() records no such line. A kit that does not know
 * the line ends playback at it, as at any line it does not know. */
int kit_key_down(int code);

/* ---- Random numbers ----------------------------------------------------------------------- */

/* A random whole number from 0 to n - 1, each equally likely. A range below 1 is used as 1 (the
 * result is 0), with the message "Range of <n> not possible, using range 1". May be called before
 * kit_open().
 *
 * The generator is SplitMix64: a 64-bit state s, and each step adds 0x9E3779B97F4A7C15 to s
 * (mod 2^64) and gives z = s; z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9;
 * z = (z ^ (z >> 27)) * 0x94D049BB133111EB; z ^ (z >> 31), all in unsigned 64-bit arithmetic. A
 * number for n takes steps until z >= 2^64 mod n and returns z mod n, so no result is favoured.
 * kit_seed(seed) sets s to seed; after k steps s is seed + k * 0x9E3779B97F4A7C15. A program that
 * never seeds is seeded from the clock at its first number, and so draws other numbers each run.
 *
 * Recorded runs replay with the same numbers. Once the program has used the generator, a recording
 * writes its state before the first event after each change, in a line of its own:
 * "VELDO_SEED(seed, steps);", the generator seeded with `seed` and `steps` steps on. Playback sets
 * the generator so and goes on to the event; a replay with the replay driver (veldo/replay.h) also
 * seeds the generator with the script's first such seed before the program starts, so that the
 * numbers drawn before the first event match too. A program that never calls kit_random() or
 * kit_seed() records no such line. A kit that does not know the line ends playback at it, as at any
 * line it does not know; every event before it plays as recorded. */
int kit_random(int n);

/* Seeds the generator: the numbers that follow are the same for the same seed on every machine
 * and every platform. Returns 1. May be called before kit_open(). */
int kit_seed(unsigned seed);

/* ---- The log window ----------------------------------------------------------------------- */

/* Formats a message (printf conventions, the message carries its own "\n") and writes it as the
 * newest line at the bottom of the log window, whether or not logging is on; the window keeps
 * the last 25 lines. Text beyond 1023 characters is cut, and so is text after a zero character.
 * The window shows it in Liberation Mono, 12 pixels high, its bytes read as kit_text() reads them.
 * Returns the number of characters formatted, as printf does, even when the line kept is shorter.
 * With VELDO_LOG=stderr in the environment every line is also written to standard error. */
int kit_log(const char* format, ...) VELDO_PRINTF(1, 2);

/* Turns drawing-call logging on (nonzero) or off. While it is on, every drawing call writes one
 * line describing itself; corrections are written either way. Turning it on shows the log window;
 * turning it off leaves the window as it is. Ctrl+L toggles the same flag.
 * Returns 1, or 0 (and does nothing) before kit_open(). */
int kit_set_logging(int on);

/* Shows (nonzero) or hides (0) the log window; hidden, it still keeps its lines.
 * Returns nonzero when it was visible before. */
int kit_show_log_window(int show);

/* ---- Drawing: every call renders at once onto the canvas ---------------------------------- */

/* Returns `colour` when it is 0..23 or a colour the program has defined; otherwise logs
 * "Illegal color <colour>; using RED." and returns VELDO_RED. Every drawing call checks its colour
 * this way. */
int kit_check_colour(int colour);

/* The colour's name as the log lines print it ("black", "50% gray", a defined colour's own name);
 * NULL for an index that is neither 0..23 nor defined. A defined name stays valid until its colour
 * is defined again. */
const char* kit_colour_name(int colour);

/* Defines colour `index` (24..255) as red, green and blue (0..255 each), logged under `name`.
 * From then on every drawing call takes the index like a named colour: it draws with exactly that
 * red, green and blue, and its log line prints the name. Defining an index again replaces its
 * colour and name for the calls that follow; what is drawn already stays as it is. Corrections,
 * each with a message: a channel below 0 or above 255 is used as 0 or 255 ("Red of -5 not
 * possible, using red 0"); a missing or empty name becomes "colour <index>"; a name longer than
 * VELDO_COLOUR_NAME_MAX bytes is cut there (at a character boundary) and the name is copied, so
 * the caller's string may go. An index outside 24..255, the named colours 0..23 included, is
 * refused with a message and nothing changes. May be called before kit_open().
 * Returns 1 when the colour is defined, 0 when it was refused. */
int kit_define_colour(int index, int red, int green, int blue, const char* name);

/* The shapes' pixels. Each shape paints exactly the pixels its rule names, whatever the
 * coordinates. "Pixel (c, r) of a box" counts from the box's top-left pixel, W columns by H rows.
 *
 * Oval, filled: pixel (c, r) of its box is painted when, with u = 2c + 1 - W and v = 2r + 1 - H,
 *   u*u*H*H + v*v*W*W <= W*W*H*H   (its centre lies inside or on the ellipse that touches the
 *                                   box's outer edges),
 *   or |v| <= 1 or |u| <= 1         (it lies in the box's middle row or column, or the two middle
 *                                   ones of an even box).
 *   So every oval is symmetric about both centre lines of its box, touches all four sides and
 *   nothing outside; a 1 x n box is a line, a 2 x 2 box all four pixels.
 * Oval, outline of width 1: the pixels of the filled oval with a neighbour to the left, right,
 *   above or below outside it: a closed ring, the inside untouched.
 * Oval, outline of width w: the filled oval of the box grown by w / 2 pixels on every side, less
 *   what the width-1 outline encloses in the box shrunk by w - 1 - w / 2: a closed ring about the
 *   width-1 outline, as a rectangle's wide outline lies about its edge.
 * Circle of radius r: the filled oval in the box of 2r + 1 pixels around the centre, so 2r + 1
 *   pixels across, and symmetric about its diagonals too.
 * Rectangle: the box, both corner pixels included; an outline of width w is w / 2 pixels outside
 *   the box's edge pixels and the rest inside, starting with them.
 * Triangle, outline of width 1: its three edges as one-pixel lines with both ends: an edge at
 *   least as wide as it is tall paints in every column from end to end the pixel whose centre is
 *   nearest the edge (a tie goes to the upper pixel); a taller edge paints the nearest pixel in
 *   every row (a tie goes to the left one). Every vertex pixel is painted; three points on a line
 *   give the segment through them, equal points one pixel.
 * Triangle, outline of width w >= 2: the pixels whose centres lie within w / 2 of an edge.
 * Triangle, filled: its width-1 outline and every pixel whose centre lies inside the triangle.
 * Line: see kit_line(). */

/* A filled disc of `radius` around (x, y): 2 * radius + 1 pixels across. A negative radius is
 * used as its magnitude, with a message. Logs "<colour> circle at (x,y), radius r". Returns 1. */
int kit_circle(int colour, int x, int y, int radius);

/* A triangle through three points: filled when `width` is 0, else an outline of `width` pixels
 * that leaves the inside untouched; every vertex pixel is painted. A negative width is used as its
 * magnitude, with a message. Logs "<colour> triangle at (x1,y1), (x2,y2), (x3,y3)" (without the
 * width). Returns 1. */
int kit_triangle(int colour, int x1, int y1, int x2, int y2, int x3, int y3, int width);

/* A rectangle with any two opposite corners, both corner pixels included; filled or outline as
 * for kit_triangle(). Logs "<colour> rectangle with bounding box (left,top) to (right,bottom),
 * filled" or "... with line width w", with the corners put in that order. Returns 1. */
int kit_rectangle(int colour, int x1, int y1, int x2, int y2, int width);

/* The oval inscribed in the same box as kit_rectangle() would draw, symmetric in it. Unlike the
 * other shapes it checks the width before the colour, so a bad width's message comes first. Logs
 * "<colour> oval with bounding box (left,top) to (right,bottom), filled" or "..., line width w".
 * Returns 1. */
int kit_oval(int colour, int x1, int y1, int x2, int y2, int width);

/* A line from (x1, y1) to (x2, y2), at least one pixel wide (width 0 draws one pixel wide). A
 * one-pixel line paints one pixel in every column from the start pixel up to the end pixel (in
 * every row, for a steep line), the pixel whose centre its band covers, and leaves the end pixel
 * unpainted; a wider line is a band of its width across the segment, with flat ends, starting
 * half a pixel before the start pixel's centre. Logs "<colour> line from (x1,y1) to (x2,y2),
 * width w" with the width as given after the sign correction. Returns 1. */
int kit_line(int colour, int x1, int y1, int x2, int y2, int width);

/* Text in Liberation Sans with a character height of `size` pixels (the font's pixel size;
 * 0..127; 0 is the default height, 16; a negative size is used as its magnitude and a size above
 * 127 as 127, with a message each). The line height h is the font's ascender and descender at
 * that size, each rounded up to whole pixels, added (14 at size 12). (x, y) is the lower-left
 * corner of the first line's cell; each line feed starts a new line h pixels lower. A line that
 * is valid UTF-8 is read as UTF-8; any other line has one Latin-1 character per byte, as the log
 * window reads it. Only the glyphs' pixels are painted, antialiased. Logs the line
 * <colour> text at (x,y), "<text>". Returns 1. */
int kit_text(int colour, int x, int y, int size, const char* text);

/* kit_text() with printf formatting (up to 1023 characters); it logs the formatted text.
 * Returns the number of characters formatted. */
int kit_printf(int colour, int x, int y, int size, const char* format, ...) VELDO_PRINTF(5, 6);

/* Makes the whole canvas white inside a one-pixel black frame on its outermost pixels.
 * Logs "Clearing the graphics window". Returns 1. */
int kit_clear(void);

/* ---- Pictures: images read from files and drawn onto the canvas ---------------------------- */

/* Reads a picture file and keeps it for drawing: PNG (every colour type and bit depth, with its
 * transparency; a 16-bit channel keeps its high byte), JPEG, BMP or GIF (its first frame). Colours
 * are taken as the file holds them (no colour profile or gamma is applied). Returns the image's
 * number, 1 or more, for the calls below; numbers are never given out twice in a run, so a number
 * kept after kit_free_image() names no image rather than another one.
 *
 * Where the file is: an absolute path is taken as it is. A relative one is looked for in the
 * working directory, then in the folder of the script file (a replay's script, in a replay: see
 * veldo/replay.h), then in the folder of the program's executable; the first that has it is read.
 * So a program that ships "ship.png" beside itself finds it from any directory it is started in,
 * and a web page finds the files packed with it (see the README).
 *
 * Limits, checked on the file's header before any memory is taken for its pixels: at most 8192 x
 * 8192 pixels, and every image held takes 4 bytes a pixel, at most 256 MB together (free what is
 * no longer drawn). While a file is read, the decoder may take at most 40 bytes a pixel of its
 * size and 4 MB more, so a file whose data unpacks to more than its size (a compression bomb) is
 * refused as damaged, never given the memory.
 *
 * When the file cannot be loaded, returns 0 and writes one message "Cannot load the image <path>:
 * <why>", whether or not logging is on, where <why> is one of: "no such file (looked in <the
 * folders>)", "it is a directory", "not a regular file", the system's reason the file cannot be
 * opened or read ("Permission denied"), "not a PNG, JPEG, BMP or GIF file", "too large (W x H
 * pixels; at most 8192 x 8192)", "too large (W x H pixels would take the images held past 256 MB;
 * kit_free_image() frees some)", "truncated PNG file" (also for the other formats: the file ends
 * inside the picture), "damaged PNG file (<what was wrong>)", "not enough memory", "too many
 * images loaded in this run (16777216)" or "no file name" (a NULL or empty path). Loading never
 * ends the program. May be called before kit_open(); loading logs nothing else. */
int kit_load_image(const char* path);

/* The image's width and height in pixels; 0 for a number that names no loaded image. */
int kit_image_width(int image);
int kit_image_height(int image);

/* Forgets the image and frees its memory; its number names no image from then on. Returns 1, or
 * 0 with the message "Illegal image <image>; freeing nothing." for a number that names no loaded
 * image. May be called before kit_open(). */
int kit_free_image(int image);

/* How a picture's pixels go over the canvas: by their alpha, as the file holds it (straight, not
 * premultiplied), channel by channel, with the canvas's value d, the picture's s and its alpha a
 * (each 0..255):
 *
 *     new d = (a * s + (255 - a) * d + 127) / 255      (integer division: rounded to nearest)
 *
 * So a fully opaque pixel (a = 255) is drawn exactly, and a fully transparent one (a = 0) leaves
 * the canvas exactly as it was. Nothing is smoothed: a scaled pixel is a block of one colour.
 * Pictures are placed like a rectangle's first corner: (x, y) is the canvas point of the picture's
 * top-left pixel, and its rows go down the canvas from there. Like every drawing, what falls off
 * the canvas is lost. */

/* Draws the whole image with its top-left pixel at canvas point (x, y). Logs
 * "image <file name> at (x,y)", naming the image by its file's name without its folders. An image
 * number that names no loaded image draws nothing, with the message "Illegal image <image>;
 * drawing nothing." Returns 1, or 0 when nothing could be drawn for that reason (or before
 * kit_open()). */
int kit_draw_image(int image, int x, int y);

/* Draws the w x h part of the image whose top-left pixel is (sx, sy) in the image (image pixels,
 * counted from its top-left pixel with y going DOWN, as picture editors count them), `scale`
 * times larger: each image pixel becomes a scale x scale block of canvas pixels, the part's
 * top-left block at canvas point (x, y). For sprite sheets, tiles and pixel art. Corrections, in
 * this order, each with a message: an image number that names no image draws nothing ("Illegal
 * image <image>; drawing nothing.", and 0 is returned); a scale below 1 is used as 1 and one above
 * 64 as 64 ("Scale of 0 not possible, using scale 1"); a part reaching outside the image (or of a
 * negative size) is cut to it, and what remains is drawn where it would have been drawn ("Part
 * (-4,0) 16 x 16 not inside image sheet.png (64 x 32), drawing (0,0) 12 x 16", or "..., drawing
 * nothing" when nothing remains). Logs "part (sx,sy) w x h of image <file name> at (x,y), scale s"
 * with the part, its place and the scale as drawn. Returns 1 (0 for an illegal image, or before
 * kit_open()). */
int kit_draw_image_part(int image, int sx, int sy, int w, int h, int x, int y, int scale);

/* ---- Measuring text: the pixels kit_text() will use, without drawing or logging ------------ */

/* The width in pixels of `text` drawn by kit_text() at `size`: the advance width of its widest
 * line (lines split at line feeds), so a text drawn at x ends where the next one drawn at
 * x + width begins. `size` is corrected as kit_text() corrects it (a negative size is its
 * magnitude, above 127 is 127, 0 is the default height), but silently. A NULL or empty text is 0
 * wide. May be called before kit_open(). */
int kit_text_width(int size, const char* text);

/* The line height h of kit_text() at `size` (corrected the same way): a text's lines are h pixels
 * apart, and a text of n lines is n * h pixels high. May be called before kit_open(). */
int kit_text_line_height(int size);

/* ---- Screenshots --------------------------------------------------------------------------- */

/* Saves what the graphics window shows, the top 601 x 501 pixels of the canvas, as a PNG file at
 * `path`. The file is written under a temporary name beside it and renamed into place once
 * complete, so a failure never leaves a partial picture and keeps an earlier one. Returns 1; or 0
 * when the picture cannot be saved, with the message "Cannot save the picture <path>: <reason>"
 * in the log window. Before kit_open() it returns 0 and changes nothing. */
int kit_save_png(const char* path);

/* ---- Sound ---------------------------------------------------------------------------------- */

/* The kit mixes every sound itself into one stream of 44,100 frames a second, 16-bit stereo, and
 * hands it to the platform: on the desktop to PipeWire, PulseAudio or ALSA, whichever the machine
 * has (through SDL 2; SDL_AUDIODRIVER=pipewire, pulseaudio or alsa in the environment picks one),
 * in a browser to Web Audio, on Windows to winmm's waveOut device. The headless platform hears
 * nothing, but a replay writes the sound track it would have heard to a WAV file (--wav, see
 * veldo/replay.h), the same file on every system.
 *
 * - Time: a sound starts at the kit's clock time of the call that starts it: at once on a real
 *   device (as soon as it takes new sound, a few milliseconds), and on the headless platform at
 *   the virtual clock's time, to the frame (the frame of t ms is t x 441 / 10, rounded down).
 *   What is heard depends on which sounds were started, stopped and freed, and when, and on
 *   nothing else, so a replay sounds exactly like the program it replays.
 * - Voices: up to VELDO_VOICES sounds and tones play at once, the same sound several times
 *   included; starting one more cuts off the voice that started first.
 * - Mixing: each voice's samples are multiplied by its volume (0..100); for every frame, the sum
 *   over the voices sounding is divided by 100 (rounding toward zero) and clipped to the 16-bit
 *   range, -32768..32767. So one sound at volume 100 plays exactly as it was loaded.
 * - The sound output opens at the first kit_load_sound(), kit_play_sound() or kit_tone() after
 *   kit_open(), so a program without sound never touches the sound device; kit_close() stops
 *   every sound and closes it. Without a sound device, or when the device fails later, the log
 *   says so in one line ("No sound output (<reason>); the program goes on without sound", or
 *   "Sound output lost (<reason>); ...", also for a device that has taken no sound for 3 seconds)
 *   and the program goes on, silent: every call still works. The kit never waits for the device:
 *   a device that falls behind only has new sounds dropped meanwhile ("The sound output takes no
 *   more sounds for now; sounds are dropped until it does", once).
 * - A browser allows sound only after the user's first click or key on the page: the page starts
 *   the sound output then, and sounds started before it are not played (the log says so once).
 * - Logging: while drawing-call logging is on, every call below except a failed load writes one
 *   line describing itself, as the drawing calls do. */

/* How many sounds and tones play at once. */
enum { VELDO_VOICES = 16 };

/* Loads a sound file: WAV (PCM, 8- or 16-bit, mono or stereo, 1,000 to 384,000 frames a second)
 * or Ogg Vorbis (mono, stereo, or more channels mixed down to two). It is converted once, here,
 * to the kit's 44,100 Hz stereo; another rate by linear interpolation between neighbouring
 * samples, rounded toward zero. A sound may last up to 10 minutes and its file hold up to 256 MB.
 * A relative path is looked for in the working directory, then beside the program (in the
 * directory of its executable), so a program finds the sounds it was built with from wherever it
 * is started. Returns the sound's number, the lowest one free (> 0); or 0, with the message
 * "Cannot load the sound <path>: <reason>" in the log, for a file it cannot read, and when 1024
 * sounds are loaded already. Logs "Sound <n> loaded from <path>, <ms> ms". May be called before
 * kit_open(). */
int kit_load_sound(const char* path);

/* Starts sound `sound` at `volume`, 0 (silent) to 100 (as loaded); a volume below 0 is used as 0
 * and one above 100 as 100, with a message ("Volume of 150 not possible, using volume 100").
 * Returns 1; or 0, with the message "No sound <n>; nothing played", for a number that names no
 * loaded sound. Logs "Playing sound <n> at volume <v>". */
int kit_play_sound(int sound, int volume);

/* Plays a tone of `frequency` Hz for `milliseconds` at `volume`, without any file: a square wave
 * of a quarter of the full range at volume 100, faded in over its first 5 ms and out over its
 * last 5 ms so that it starts and ends without a click. It takes a voice as a sound does.
 * Corrections, each with a message: a frequency below 20 Hz is used as 20 and one above 20,000 as
 * 20,000 ("Frequency of 5 not possible, using frequency 20"); a negative duration as its
 * magnitude and one above 10,000 ms as 10,000 ("Duration of -50 not possible, using duration
 * 50"); the volume as kit_play_sound() corrects it. Logs "Tone of <f> Hz for <ms> ms at volume
 * <v>". Returns 1. */
int kit_tone(int frequency, int milliseconds, int volume);

/* Stops every sound and tone at once. Logs "Stopping every sound". Returns 1. */
int kit_stop_sounds(void);

/* Frees a loaded sound: its voices stop, and its number names no sound until a load takes it
 * again. Returns 1; or 0, with the message "No sound <n> to free", for a number that names no
 * loaded sound. Logs "Freeing sound <n>". May be called before kit_open(). */
int kit_free_sound(int sound);

#ifdef __cplusplus
}
#endif

#endif
