// The PC speaker's sound node. The game renders its speaker on the page's
// thread and posts what sounds here, each stretch with its place in the
// speaker's stream; this plays every sample at the output frame its place
// gives, so the tones keep the game's timing to the sample whenever the
// page woke to send them, and what lies between stretches is silence. The
// stream is tied to the output's frames once, 30 ms ahead of the present
// moment the first stretch brings, and tied again only when a stretch
// comes too late for its place (the page stalled: an underrun), with the
// first stretch after the output rested (suspended while the game's clock
// went on), or too far ahead (its clock runs slower than the page's).
// Every 100 ms while something sounded, else every second, it reports what
// it played: the loudest sample, underruns and the times it tied the
// stream again.
'use strict';

class SpeakerNode extends AudioWorkletProcessor {
  constructor(options) {
    super();
    this.lead = Math.round(sampleRate * 0.03);
    // More than the lead and the most the page renders ahead.
    this.window = Math.round(sampleRate * 0.5);
    this.reportEvery = Math.round(sampleRate * 0.1);
    this.quietReportEvery = Math.round(sampleRate * 1);
    this.stretches = []; // {from, samples}: output frames, in order
    this.shift = null; // output frame = stream place + shift
    this.underruns = 0;
    this.anchors = 0;
    this.played = 0;
    this.peak = 0;
    this.sinceReport = 0;
    // For the page's tests: every block of output that sounded, by frame.
    const recording = options && options.processorOptions && options.processorOptions.record;
    this.record = recording ? [] : null;
    this.port.onmessage = (message) => this.take(message.data);
  }

  take(message) {
    if (message.giveRecord) {
      this.port.postMessage({record: this.record, rate: sampleRate});
      return;
    }
    const {first, samples, present, resumed} = message;
    let from = this.shift === null ? null : first + this.shift;
    const late = from !== null && from < currentFrame;
    if (from === null || late || resumed || from + samples.length > currentFrame + this.window) {
      if (late) this.underruns += 1;
      this.shift = currentFrame + this.lead - present;
      this.anchors += 1;
      // What was queued by the old tie would overlap or go out of order.
      this.stretches.length = 0;
      from = first + this.shift;
    }
    this.stretches.push({from, samples});
  }

  process(inputs, outputs) {
    const out = outputs[0][0];
    out.fill(0);
    const start = currentFrame;
    const end = start + out.length;
    const stretches = this.stretches;
    let sounded = false;
    while (stretches.length > 0) {
      const {from, samples} = stretches[0];
      if (from >= end) break;
      const a = Math.max(from, start);
      const b = Math.min(from + samples.length, end);
      for (let frame = a; frame < b; frame += 1) {
        const s = samples[frame - from];
        out[frame - start] = s;
        const loud = Math.abs(s);
        if (loud > this.peak) this.peak = loud;
      }
      if (b > a) sounded = true;
      if (from + samples.length > end) break;
      stretches.shift();
    }
    if (sounded) {
      this.played += out.length;
      if (this.record) this.record.push({frame: start, samples: out.slice()});
    }
    this.sinceReport += out.length;
    if (this.sinceReport >= (this.peak > 0 ? this.reportEvery : this.quietReportEvery)) {
      this.port.postMessage({
        peak: this.peak, played: this.played, underruns: this.underruns, anchors: this.anchors,
        queued: stretches.length > 0 ? stretches[stretches.length - 1].from +
            stretches[stretches.length - 1].samples.length - end : 0,
        time: currentTime,
      });
      this.peak = 0;
      this.sinceReport = 0;
    }
    return true;
  }
}

registerProcessor('velota-speaker', SpeakerNode);
