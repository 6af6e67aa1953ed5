// The PC speaker's sound node. The game renders its speaker on the page's
// thread and posts the samples here; this plays them as the sound device
// asks. It starts once about 30 ms are queued, and again after running dry,
// so that the page's pauses between posts are never heard as gaps. Running
// dry in a tone is an underrun; after silence it is how the page stops
// sending silence, and plays on as silence. A queue grown long (the device's clock runs slower than the
// page's) is cut back to the start level. Every 100 ms it reports what it
// played: the loudest sample, underruns and cuts.
'use strict';

class SpeakerNode extends AudioWorkletProcessor {
  constructor() {
    super();
    this.startLevel = Math.round(sampleRate * 0.03);
    this.longestQueue = Math.round(sampleRate * 0.15);
    this.reportEvery = Math.round(sampleRate * 0.1);
    this.chunks = [];
    this.offset = 0; // into chunks[0]
    this.queued = 0;
    this.playing = false;
    this.underruns = 0;
    this.last = 0; // the last sample played
    this.cuts = 0;
    this.played = 0;
    this.peak = 0;
    this.sinceReport = 0;
    this.port.onmessage = (message) => this.take(message.data);
  }

  take(samples) {
    this.chunks.push(samples);
    this.queued += samples.length;
    if (this.queued > this.longestQueue) {
      this.drop(this.queued - this.startLevel);
      this.cuts += 1;
    }
    if (!this.playing && this.queued >= this.startLevel) this.playing = true;
  }

  drop(count) {
    while (count > 0 && this.chunks.length > 0) {
      const left = this.chunks[0].length - this.offset;
      const n = Math.min(left, count);
      this.offset += n;
      this.queued -= n;
      count -= n;
      if (this.offset === this.chunks[0].length) {
        this.chunks.shift();
        this.offset = 0;
      }
    }
  }

  process(inputs, outputs) {
    const out = outputs[0][0];
    let i = 0;
    if (this.playing) {
      while (i < out.length && this.chunks.length > 0) {
        const chunk = this.chunks[0];
        const n = Math.min(out.length - i, chunk.length - this.offset);
        for (let k = 0; k < n; k += 1) {
          const s = chunk[this.offset + k];
          out[i + k] = s;
          const a = Math.abs(s);
          if (a > this.peak) this.peak = a;
        }
        i += n;
        this.offset += n;
        this.queued -= n;
        if (this.offset === chunk.length) {
          this.chunks.shift();
          this.offset = 0;
        }
      }
      this.played += i;
      if (i > 0) this.last = out[i - 1];
      if (i < out.length) {
        this.playing = false;
        if (this.last !== 0) this.underruns += 1;
      }
    }
    out.fill(0, i);
    this.sinceReport += out.length;
    if (this.sinceReport >= this.reportEvery) {
      this.port.postMessage({
        peak: this.peak, played: this.played, underruns: this.underruns, cuts: this.cuts,
        queued: this.queued, time: currentTime,
      });
      this.peak = 0;
      this.sinceReport = 0;
    }
    return true;
  }
}

registerProcessor('velota-speaker', SpeakerNode);
