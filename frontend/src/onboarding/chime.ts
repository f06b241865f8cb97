// The first-run chime: five sine tones through Web Audio, each rising to its peak in 1 s and
// fading with a time constant of 1.5 s, stopped 6 s after its start.
export const CHIME_TONES: readonly { frequency: number; start: number; peak: number }[] = [
  { frequency: 261.63, start: 0, peak: 0.08 },
  { frequency: 392, start: 0.2, peak: 0.08 * 0.8 },
  { frequency: 493.88, start: 0.4, peak: 0.08 * 0.7 },
  { frequency: 587.33, start: 0.6, peak: 0.08 * 0.6 },
  { frequency: 783.99, start: 0.8, peak: 0.08 * 0.4 },
];

type AudioContextClass = new () => AudioContext;

// Plays nothing where there is no audio interface; a failure (no sink) is only logged. The audio
// context is closed when the last tone has ended, so its output thread does not outlive the chime.
export function playOnboardingChime(
  Context: AudioContextClass | undefined = globalThis.AudioContext ??
    (globalThis as { webkitAudioContext?: AudioContextClass }).webkitAudioContext,
): void {
  if (!Context) return;
  try {
    const audio = new Context();
    const now = audio.currentTime;
    let last: OscillatorNode | null = null;
    for (const tone of CHIME_TONES) {
      const at = now + tone.start;
      const oscillator = audio.createOscillator();
      const gain = audio.createGain();
      oscillator.type = "sine";
      oscillator.frequency.setValueAtTime(tone.frequency, at);
      gain.gain.setValueAtTime(0, at);
      gain.gain.linearRampToValueAtTime(tone.peak, at + 1);
      gain.gain.setTargetAtTime(0, at + 1, 1.5);
      oscillator.connect(gain).connect(audio.destination);
      oscillator.start(at);
      oscillator.stop(at + 6);
      last = oscillator;
    }
    if (last) {
      last.onended = () => {
        audio.close?.().catch(() => {});
      };
    }
    const resumed = audio.resume?.();
    if (resumed) resumed.catch((error: unknown) => console.error("Audio play failed:", error));
  } catch (error) {
    console.error("Audio play failed:", error);
  }
}
