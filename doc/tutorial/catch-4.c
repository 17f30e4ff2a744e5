/* catch, step 4: three stars missed and the game is over; Enter starts a new one. */
#include <veldo/kit.h>

/* Adds misses and a game over to the falling-star game: main advances the game on each periodic
   tick, calls start again on Enter once it is over, and redraws everything after every event.
   start resets score, misses and over but leaves the basket where it is; while over is set, tick
   returns at once. */
struct game {
  int basket_x;
  int star_x, star_y;
  int score, misses;
  int over; /* 1 once three stars have been missed */
};

static void new_star(struct game* game) {
  game->star_x = kit_random(561) - 280;
  game->star_y = 240;
}

static void start(struct game* game) {
  game->score = 0;
  game->misses = 0;
  game->over = 0;
  new_star(game);
}

static void tick(struct game* game) {
  if (game->over)
    return;
  if (kit_key_down(VELDO_KEY_LEFT) && game->basket_x > -260)
    game->basket_x -= 6;
  if (kit_key_down(VELDO_KEY_RIGHT) && game->basket_x < 260)
    game->basket_x += 6;
  /* Integer division raises the fall by one pixel every three catches: at a score of 7 the star
     falls 4 + 7 / 3 = 6 pixels a tick. */
  game->star_y -= 4 + game->score / 3; /* faster and faster */
  if (game->star_y <= -205) {
    /* The star is caught when its centre is within 40 pixels of the basket's centre, the basket's
       half-width; otherwise it counts as a miss. */
    if (game->star_x >= game->basket_x - 40 && game->star_x <= game->basket_x + 40)
      game->score++;
    else if (++game->misses == 3)
      game->over = 1;
    new_star(game);
  }
}

/* Text centred on x = 0, measured before it is drawn. */
static void centred(int colour, int y, int size, const char* text) {
  /* For a measured width of 120, the text starts at x = -60, so its middle falls on x = 0. */
  kit_text(colour, -kit_text_width(size, text) / 2, y, size, text);
}

static void draw(const struct game* game) {
  kit_rectangle(VELDO_NAVY_BLUE, -300, 250, 300, -250, 0);
  kit_circle(VELDO_CHALK, 230, 160, 30);
  kit_rectangle(VELDO_FOREST_GREEN, -300, -235, 300, -250, 0);
  if (!game->over)
    kit_circle(VELDO_YELLOW, game->star_x, game->star_y, 8);
  kit_rectangle(VELDO_BROWN, game->basket_x - 40, -205, game->basket_x + 40, -230, 0);
  kit_printf(VELDO_WHITE, -290, 222, 20, "Stars caught: %d", game->score);
  kit_printf(VELDO_PINK, 150, 222, 20, "Missed: %d of 3", game->misses);
  if (game->over) {
    centred(VELDO_WHITE, 20, 40, "Game over");
    centred(VELDO_GRAY_20, -20, 18, "Press Enter to play again");
  }
}

int main(void) {
  struct game game = {0};
  kit_open(0, 0, "", 1);
  kit_set_logging(0);
  kit_set_tick_period(20);
  kit_set_animation(VELDO_RUN);
  start(&game);
  draw(&game);
  for (;;) {
    int x, y;
    char key;
    int kind = kit_await_event(&x, &y, &key);
    if (kind == VELDO_PERIODIC)
      tick(&game);
    if (kind == VELDO_KBD && key == 13 && game.over) /* Enter types character 13 */
      start(&game);
    draw(&game);
    if (kind == VELDO_QUIT)
      break;
  }
  kit_close();
  return 0;
}
