/* catch, step 1: a window and a picture. */
#include <veldo/kit.h>

/* The whole picture, drawn again after every event: the program keeps no picture of its own. */
static void draw(int basket_x) {
  kit_rectangle(VELDO_NAVY_BLUE, -300, 250, 300, -250, 0);                 /* the night sky */
  kit_circle(VELDO_CHALK, 230, 160, 30);                                   /* the moon */
  kit_rectangle(VELDO_FOREST_GREEN, -300, -235, 300, -250, 0);             /* the grass */
  kit_rectangle(VELDO_BROWN, basket_x - 40, -205, basket_x + 40, -230, 0); /* the basket */
  kit_text(VELDO_WHITE, -290, 222, 20, "Catch the stars");
}

int main(void) {
  int basket_x = 0;
  kit_open(0, 0, "", 1); /* the graphics window, the log window and the Run menu */
  kit_set_logging(0);    /* no line in the log for every drawing call (Ctrl+L shows them) */
  draw(basket_x);
  for (;;) {
    int x, y;
    char key;
    int kind = kit_await_event(&x, &y, &key); /* waits for the next event */
    draw(basket_x);
    if (kind == VELDO_QUIT) /* Ctrl+Q, the Run menu's Quit or the window's close box */
      break;
  }
  kit_close();
  return 0;
}
