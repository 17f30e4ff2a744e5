/* catch, step 2: the basket moves while an arrow key is held. */
#include <veldo/kit.h>

static void draw(int basket_x) {
  kit_rectangle(VELDO_NAVY_BLUE, -300, 250, 300, -250, 0);                 /* the night sky */
  kit_circle(VELDO_CHALK, 230, 160, 30);                                   /* the moon */
  kit_rectangle(VELDO_FOREST_GREEN, -300, -235, 300, -250, 0);             /* the grass */
  kit_rectangle(VELDO_BROWN, basket_x - 40, -205, basket_x + 40, -230, 0); /* the basket */
  kit_text(VELDO_WHITE, -290, 222, 20, "Catch the stars");
}

int main(void) {
  int basket_x = 0;
  kit_open(0, 0, "", 1);
  kit_set_logging(0);
  kit_set_tick_period(20);      /* a tick every 20 ms: 50 a second */
  kit_set_animation(VELDO_RUN); /* ticks come as VELDO_PERIODIC events */
  draw(basket_x);
  for (;;) {
    int x, y;
    char key;
    int kind = kit_await_event(&x, &y, &key);
    if (kind == VELDO_PERIODIC) {
      if (kit_key_down(VELDO_KEY_LEFT) && basket_x > -260)
        basket_x -= 6;
      if (kit_key_down(VELDO_KEY_RIGHT) && basket_x < 260)
        basket_x += 6;
    }
    draw(basket_x);
    if (kind == VELDO_QUIT)
      break;
  }
  kit_close();
  return 0;
}
