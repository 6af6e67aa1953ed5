// The floor tabs under the page playing, for both browsers' figures: what
// a tab runs when it runs only what the page's sound needs, a running
// AudioContext as the page's, and with `worklet` a silent AudioWorklet in
// it as well. The text of an expression to evaluate in a tab that has had
// a gesture (a sound context needs one).
'use strict';

const soundFloor = [['a running AudioContext', false], ['a silent AudioWorklet', true]];

const soundFloorScript = (worklet) => `(async () => {
  window.context = new AudioContext({latencyHint: 'interactive'});
  if (${worklet}) {
    const code = "registerProcessor('silent', class extends AudioWorkletProcessor " +
                 "{ process() { return true; } });";
    await context.audioWorklet.addModule(URL.createObjectURL(new Blob([code], {type: 'text/javascript'})));
    new AudioWorkletNode(context, 'silent', {numberOfInputs: 0, numberOfOutputs: 1})
      .connect(context.destination);
  }
  await context.resume();
  return context.state;
})()`;

module.exports = {soundFloor, soundFloorScript};
