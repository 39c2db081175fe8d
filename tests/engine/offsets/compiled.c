/* A small pinball game's logic in C, compiled by the 16-bit C compiler bcc
   in four layouts (LAYOUT 1 stands for Carnival, 2 to 4 for the others), as
   the four table programs were built from one source: routines move, one is
   dropped and others are added, the globals are reordered and shifted, one
   routine differs by one operand, and two routines compiled from the same
   source (twin_left, twin_right) trade places.  Dense switch statements
   become jump tables in the code.  The test shifts the globals (PAD) so
   that the address of text_jack, which the code loads as a number, is
   where a twin begins, and sets two constants to routine offsets. */

#ifndef LAYOUT
#define LAYOUT 1
#endif

/* ---- globals, in an order of each layout's own, shifted by PAD bytes */
#ifndef PAD
#define PAD 1
#endif
/* Constants that the test sets, after a first compilation, to the offsets
   of routines in Carnival's layout: a number that equals where a routine
   lies, as numbers in a real program now and then do. */
#ifndef TWIN_AT
#define TWIN_AT 0x7777
#endif
#ifndef DROPPED_AT
#define DROPPED_AT 0x7777
#endif

#define G_SCORE int score[6] = {0, 0, 0, 0, 0, 0};
#define G_BALL int ball_x = 160, ball_y = 40, speed_x = 0, speed_y = 0;
#define G_LAMPS char lamps[24] = {1, 2, 3};
#define G_MODE int mode = 1, level = 2, bonus = 3;
#define G_TEXTS char text_tilt[6] = "TILT", text_over[10] = "GAME OVER", text_jack[8] = "JACKPOT";
#define G_HANDLER int (*handler)() = 0; int (*rule_of[4])() = {0, 0, 0, 0};
#define G_KEYS char keys[8] = {42, 54, 57, 28};
#define G_TIMER int timer = 5, idle = 0, hits = 0;
struct post { int x, y, points; char lit; };
#define G_POSTS struct post posts[4] = {{10, 20, 100, 0}, {30, 40, 200, 0}, {50, 60, 300, 0}, {70, 80, 400, 0}};

char pad[PAD] = {1};
#if LAYOUT == 1 || LAYOUT == 3
G_SCORE G_BALL G_LAMPS G_MODE G_TEXTS G_HANDLER G_KEYS G_TIMER G_POSTS
#elif LAYOUT == 2
G_MODE G_SCORE G_POSTS G_TIMER G_TEXTS G_BALL G_KEYS G_LAMPS G_HANDLER
#else
G_TIMER G_KEYS G_POSTS G_HANDLER G_TEXTS G_MODE G_LAMPS G_BALL G_SCORE int extra_ball = 0;
#endif

/* ---- routines, declared first so that any order compiles */
int add_score(), twin_left(), twin_right(), key(), rule_a(), rule_b(), rule_c(), count_bonus();
void lamp_on(), lamp_off(), bumper(), show(), target(), flippers(), move(), install(), tick(), drain();
void attract(), multiball(), award_extra(), main();
int hit_post(), letter_points(), count_calls(), sparse_award();

/* ---- routines, each a macro so that a layout can place it anywhere */
#define F_ADD_SCORE \
  int add_score(points) int points; { \
    score[5] += points; \
    if (score[5] > 9) { score[5] -= 10; score[4] += 1; } \
    if (score[4] > 9) { score[4] -= 10; score[3] += 1; } \
    return score[5]; \
  }

#define F_LAMP_ON \
  void lamp_on(n) int n; { lamps[n] = 255; hits += 1; }

#define F_LAMP_OFF \
  void lamp_off(n) int n; { lamps[n] = 0; }

/* Differs from table to table by one operand (the points of a bumper). */
#if LAYOUT == 3
#define BUMPER_POINTS 75
#else
#define BUMPER_POINTS 50
#endif
#define F_BUMPER \
  void bumper(n) int n; { \
    add_score(BUMPER_POINTS); \
    lamp_on(n + 8); \
    speed_x = -speed_x; \
  }

#define F_SHOW \
  void show(t) char* t; { \
    int i; \
    for (i = 0; t[i] != 0; ++i) lamps[16 + (i & 7)] = t[i]; \
  }

#define F_TARGET \
  void target(n) int n; { \
    switch (n) { \
      case 0: add_score(10); lamp_on(0); break; \
      case 1: add_score(20); lamp_on(1); break; \
      case 2: add_score(30); lamp_off(2); break; \
      case 3: add_score(40); show(text_jack); break; \
      case 4: bonus += 2; break; \
      case 5: bonus += 5; level += 1; break; \
      case 6: mode = 3; handler = rule_of[1]; break; \
      case 7: mode = 4; timer = 90; break; \
    } \
  }

/* Twins: one source, two routines; each has its own jump table. */
#define TWIN_BODY(name) \
  int name(k) int k; { \
    switch (k) { \
      case 0: return lamps[0]; \
      case 1: return lamps[1] + 1; \
      case 2: return lamps[2] + 2; \
      case 3: return lamps[3] + 3; \
      case 4: return lamps[4] + 4; \
      case 5: return lamps[5] + 5; \
    } \
    return 0; \
  }
#define F_TWIN_LEFT TWIN_BODY(twin_left)
#define F_TWIN_RIGHT TWIN_BODY(twin_right)

#define F_FLIPPERS \
  void flippers() { \
    if (keys[0] != 0) ball_x -= twin_left(mode); \
    if (keys[1] != 0) ball_x += twin_right(level); \
  }

#define F_KEY \
  int key(code) int code; { \
    switch (code) { \
      case 42: keys[0] = 1; break; \
      case 43: keys[1] = 1; break; \
      case 44: keys[2] = 1; break; \
      case 45: keys[3] = 1; break; \
      case 46: show(text_tilt); mode = 9; break; \
      case 47: keys[0] = 0; keys[1] = 0; break; \
      case 48: idle = 0; break; \
    } \
    return code; \
  }

#define F_MOVE \
  void move() { \
    ball_x += speed_x; \
    ball_y += speed_y; \
    if (ball_y > 400) { speed_y = -speed_y; bumper(3); } \
    if (ball_x < 8) { speed_x = 4; target(ball_y & 7); } \
    speed_y += 1; \
  }

#define F_RULE_A \
  int rule_a() { lamp_on(5); return add_score(25); }
#define F_RULE_B \
  int rule_b() { lamp_off(5); timer = 120; return 2; }
#define F_RULE_C \
  int rule_c() { show(text_over); mode = 0; return 3; }

#define F_INSTALL \
  void install() { \
    rule_of[0] = rule_a; \
    rule_of[1] = rule_b; \
    rule_of[2] = rule_c; \
    handler = rule_a; \
    lamps[23] = text_tilt[0]; \
  }

#define F_TICK \
  void tick() { \
    timer -= 1; \
    if (timer == 0) { timer = 60; idle += 1; (*handler)(); } \
    flippers(); \
    move(); \
  }

#define F_BONUS \
  int count_bonus() { \
    int n; \
    for (n = bonus; n > 0; --n) add_score(1000); \
    bonus = 0; \
    return n; \
  }

#define F_DRAIN \
  void drain() { \
    count_bonus(); \
    show(text_over); \
    mode = 1; \
    idle = TWIN_AT; hits = DROPPED_AT; \
    ball_x = 160; ball_y = 40; speed_x = 0; speed_y = 0; \
  }

/* Only Carnival and layout 3 keep the attract show. */
#define F_ATTRACT \
  void attract() { \
    int i; \
    for (i = 0; i < 24; ++i) lamps[i] = (i + idle) & 1; \
    idle += 3; \
  }

/* Routines that only the later tables have. */
#define F_MULTIBALL \
  void multiball() { \
    switch (hits) { \
      case 10: bonus = 7; break; \
      case 11: bonus = 8; lamp_on(3); break; \
      case 12: bonus = 9; lamp_on(4); break; \
      case 13: bonus = 11; show(text_jack); break; \
      case 14: mode = 6; break; \
    } \
  }
#define F_EXTRA \
  void award_extra() { add_score(500); lamp_on(22); hits = 0; }

/* An array of records, a switch on characters and one too sparse for a
   table. */
#define F_POST \
  int hit_post(n) int n; { \
    posts[n].lit = 1; \
    if (posts[n].x > ball_x) speed_x = -speed_x; \
    return add_score(posts[n].points); \
  }
#define F_LETTER \
  int letter_points(c) char c; { \
    switch (c) { \
      case 'A': return 10; \
      case 'B': return 20; \
      case 'C': bonus += 1; return 30; \
      case 'D': show(text_tilt); return 0; \
      case 'E': return hit_post(c - 'E'); \
      case 'F': return letter_points('A') + 5; \
    } \
    return 1; \
  }
#define F_COUNT \
  int count_calls() { \
    idle += 1; \
    return idle + hits; \
  }
#define F_SPARSE \
  int sparse_award(k) int k; { \
    switch (k) { \
      case 1: return add_score(5); \
      case 100: return hit_post(2); \
      case 1000: lamp_on(7); return 0; \
      case 2000: return count_calls(); \
    } \
    return letter_points(keys[3]); \
  }

#define F_MAIN \
  void main() { /* where the program starts */ \
    install(); \
    while (mode != 0) { \
      tick(); \
      if (ball_y > 470) drain(); \
      key(keys[2]); \
      sparse_award(hits); \
    } \
  }

#if LAYOUT == 1
F_MAIN F_ADD_SCORE F_LAMP_ON F_LAMP_OFF F_BUMPER F_SHOW F_TARGET F_TWIN_LEFT F_TWIN_RIGHT F_FLIPPERS F_KEY
F_MOVE F_RULE_A F_RULE_B F_RULE_C F_INSTALL F_TICK F_BONUS F_DRAIN F_ATTRACT F_POST F_LETTER F_COUNT F_SPARSE
#elif LAYOUT == 2
F_MAIN F_LAMP_ON F_LAMP_OFF F_ADD_SCORE F_SHOW F_BUMPER F_TARGET F_MULTIBALL F_TWIN_LEFT F_TWIN_RIGHT
F_FLIPPERS F_KEY F_MOVE F_RULE_A F_RULE_B F_RULE_C F_INSTALL F_TICK F_BONUS F_DRAIN F_SPARSE F_COUNT F_LETTER F_POST
#elif LAYOUT == 3
F_MAIN F_ADD_SCORE F_LAMP_ON F_LAMP_OFF F_BUMPER F_SHOW F_TARGET F_TWIN_RIGHT F_TWIN_LEFT F_FLIPPERS F_KEY
F_MOVE F_RULE_A F_RULE_B F_RULE_C F_INSTALL F_TICK F_BONUS F_DRAIN F_ATTRACT F_POST F_LETTER F_COUNT F_SPARSE
#else
F_MAIN F_POST F_EXTRA F_MULTIBALL F_DRAIN F_BONUS F_TICK F_INSTALL F_RULE_C F_RULE_B F_RULE_A F_MOVE F_KEY
F_FLIPPERS F_TWIN_RIGHT F_TWIN_LEFT F_TARGET F_SHOW F_BUMPER F_LAMP_OFF F_LAMP_ON F_ADD_SCORE F_LETTER F_COUNT
F_SPARSE
#endif
