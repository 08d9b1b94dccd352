// The program's 70 Hz clock over the display's animation frames. Time accumulates between
// animation frames and each whole 1/70 s of it is one program frame, so a 60 Hz display runs one
// or two program frames per animation frame and still advances 70 of them each second. At most
// four run per animation frame, so that a slow machine whose animation frames come late (down to
// about 17 a second) still holds 70; after a longer stall (a hidden tab) the program resumes where
// it was rather than racing to catch up.
export const TICKS_PER_SECOND = 70;
export const MOST_FRAMES_PER_ANIMATION_FRAME = 4;

export class FrameClock {
  #period = 1000 / TICKS_PER_SECOND;
  #last = null;
  #owed = 0;

  // The number of program frames to run at an animation frame stamped now (milliseconds). The
  // first animation frame runs one, so that something is shown at once.
  advance(now) {
    if (this.#last === null) {
      this.#last = now;
      return 1;
    }
    this.#owed += Math.max(0, now - this.#last);
    this.#last = now;
    let frames = Math.floor(this.#owed / this.#period);
    this.#owed -= frames * this.#period;
    if (frames > MOST_FRAMES_PER_ANIMATION_FRAME) {
      frames = MOST_FRAMES_PER_ANIMATION_FRAME;
      this.#owed = 0;
    }
    return frames;
  }

  // Starts counting afresh, as for a new run.
  reset() {
    this.#last = null;
    this.#owed = 0;
  }
}
