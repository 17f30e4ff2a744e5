/* catch, step 3: stars fall from random places, and the basket catches them. */
#include <veldo/kit.h>

struct game {
  int basket_x;
  int star_x, star_y; /* the falling star's centre */
  int score;
};

/* A new star at the top, somewhere between x = -280 and 280. */
static void new_star(struct game* game) {
  game->star_x = kit_random(561) - 280;
  game->star_y = 240;
}

/* One tick: the basket moves while an arrow key is held, the star falls, and a star that reaches
 * the basket is caught when it is over it. */
static void tick(struct game* game) {
  if (kit_key_down(VELDO_KEY_LEFT) && game->basket_x > -260)
    game->basket_x -= 6;
  if (kit_key_down(VELDO_KEY_RIGHT) && game->basket_x < 260)
    game->basket_x += 6;
  game->star_y -= 4;
  if (game->star_y <= -205) {
    if (game->star_x >= game->basket_x - 40 && game->star_x <= game->basket_x + 40)
      game->score++;
    new_star(game);
  }
}

static void draw(const struct game* game) {
  kit_rectangle(VELDO_NAVY_BLUE, -300, 250, 300, -250, 0);
  kit_circle(VELDO_CHALK, 230, 160, 30);
  kit_rectangle(VELDO_FOREST_GREEN, -300, -235, 300, -250, 0);
  kit_circle(VELDO_YELLOW, game->star_x, game->star_y, 8);
  kit_rectangle(VELDO_BROWN, game->basket_x - 40, -205, game->basket_x + 40, -230, 0);
  kit_printf(VELDO_WHITE, -290, 222, 20, "Stars caught: %d", game->score);
}

int main(void) {
  struct game game = {0};
  kit_open(0, 0, "", 1);
  kit_set_logging(0);
  kit_set_tick_period(20);
  kit_set_animation(VELDO_RUN);
  new_star(&game);
  draw(&game);
  for (;;) {
    int x, y;
    char key;
    int kind = kit_await_event(&x, &y, &key);
    if (kind == VELDO_PERIODIC)
      tick(&game);
    draw(&game);
    if (kind == VELDO_QUIT)
      break;
  }
  kit_close();
  return 0;
}
