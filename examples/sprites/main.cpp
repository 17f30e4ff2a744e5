// sprites: a ladybird walks across a meadow to wherever you click. Its steps and the meadow's
// tiles are the frames of one picture, critter.png, a sprite sheet beside this file: the meadow is
// laid from two of them at twice their size, and the ladybird, drawn three times as large, lets
// the grass show through its transparent background. F2 saves a screenshot, meadow.png. Ctrl+R
// before the first click records the walk to VELDO.SCR, and `sprites --png final.png VELDO.SCR`
// replays it (from any directory: the kit finds critter.png beside the program or the script).
#include <veldo/kit.h>
#include <veldo/replay.h>

const int FRAME = 16;             // each frame of the sheet is 16 x 16 pixels
const int STEPS = 4;              // frames 0..3 walk right, 4..7 walk left
const int GRASS = 8, FLOWERS = 9; // the meadow's two tiles
const int TILE_SCALE = 2;         // the meadow's tiles are drawn 32 x 32
const int LADYBIRD_SCALE = 3;     // the ladybird 48 x 48
const int SPEED = 3;              // pixels a tick, in each direction
const int TICKS_A_STEP = 4;       // how long each step's frame is shown
const int SKY = 24;               // a colour of our own, for the line of text at the top

struct Ladybird {
  int x = 0, y = -40;               // its centre, in canvas coordinates
  int target_x = 0, target_y = -40; // where it walks to
  int ticks = 0;                    // ticks spent walking, for its steps
  bool left = false;                // which way it faces
};

int towards(int from, int to) {
  if (to > from)
    return from + (to - from < SPEED ? to - from : SPEED);
  return from - (from - to < SPEED ? from - to : SPEED);
}

// One tick: a step towards the target, turning to face the way it goes.
void walk(Ladybird& bug) {
  if (bug.x == bug.target_x && bug.y == bug.target_y)
    return;
  if (bug.target_x != bug.x)
    bug.left = bug.target_x < bug.x;
  bug.x = towards(bug.x, bug.target_x);
  bug.y = towards(bug.y, bug.target_y);
  bug.ticks++;
}

// The meadow: a 19 x 16 grid of tiles, with flowers scattered by a fixed rule.
void draw_meadow(int sheet) {
  const int size = FRAME * TILE_SCALE;
  for (int row = 0; row * size < 501; ++row)
    for (int column = 0; column * size < 601; ++column) {
      const int tile = ((column * 131 + row * 71) ^ (column * row * 29)) % 9 == 0 ? FLOWERS : GRASS;
      kit_draw_image_part(sheet, tile * FRAME, 0, FRAME, FRAME, -300 + column * size,
                          250 - row * size, TILE_SCALE);
    }
}

void draw(int sheet, const Ladybird& bug) {
  draw_meadow(sheet);
  // While it walks its four steps take turns; at rest it stands on the first.
  const bool walking = bug.x != bug.target_x || bug.y != bug.target_y;
  const int step = walking ? bug.ticks / TICKS_A_STEP % STEPS : 0;
  const int frame = (bug.left ? STEPS : 0) + step;
  const int half = FRAME * LADYBIRD_SCALE / 2;
  kit_draw_image_part(sheet, frame * FRAME, 0, FRAME, FRAME, bug.x - half, bug.y + half,
                      LADYBIRD_SCALE);
  kit_rectangle(SKY, -300, 250, 300, 226, 0);
  kit_text(VELDO_WHITE, -290, 230, 16, "Click on the meadow: the ladybird walks there.");
}

int play() {
  kit_open(nullptr, nullptr, "", 1);
  kit_set_logging(0);
  kit_clear();
  kit_define_colour(SKY, 40, 70, 120, "sky");
  kit_enable_input(VELDO_INPUT_KEYS); // for F2
  const int sheet = kit_load_image("critter.png");
  if (sheet == 0) // the log window says why
    kit_text(VELDO_RED, -280, 0, 20, "critter.png could not be loaded: see the log window.");
  kit_set_tick_period(40);
  kit_set_animation(VELDO_RUN);

  Ladybird bug;
  for (;;) {
    int x, y;
    char key;
    const int kind = kit_await_event(&x, &y, &key);
    if (kind == VELDO_KEY_PRESS && key == VELDO_KEY_F2)
      kit_save_png("meadow.png");
    else if (kind == VELDO_MOUSE && y < 226) {
      bug.target_x = x;
      bug.target_y = y;
    } else if (kind == VELDO_PERIODIC)
      walk(bug);
    if (sheet != 0)
      draw(sheet, bug); // on the quit too: a replay's log ends with the final frame's drawing calls
    if (kind == VELDO_QUIT)
      break;
  }
  if (sheet != 0)
    kit_free_image(sheet);
  kit_close();
  return 0;
}

// `sprites` plays; `sprites [--png FILE] SCRIPT` replays a recorded walk without a window.
int main(int argc, char** argv) {
  return argc > 1 ? kit_replay_main(argc, argv, play) : play();
}
