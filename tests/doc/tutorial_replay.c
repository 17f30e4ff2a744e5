/* A replay tool for a step of the tutorial whose program has a plain main: the step's main is
 * compiled as tutorial_program (the build renames it), and this main replays a script through
 * it, as the last step's program does itself. */
#include <veldo/replay.h>

int tutorial_program(void);

int main(int argc, char** argv) {
  return kit_replay_main(argc, argv, tutorial_program);
}
