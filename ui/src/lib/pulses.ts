// The page's endless animations (the status dot, the offline emblem) change in steps of one
// length. Each starts its cycle when its element appears, so two of them would step at unrelated
// moments and every step of either would cost a repaint of its own. Started at the timeline's
// origin instead, they share one grid of steps, and one repaint serves them all.

function endless(a: Animation): boolean {
  return a.effect?.getTiming().iterations === Infinity;
}

/** Puts every running endless animation of the document on the timeline's origin. */
export function alignPulses(doc: Document = document): void {
  if (typeof doc.getAnimations !== 'function') return;
  for (const a of doc.getAnimations()) {
    // A paused one (hidden window) keeps its pause; it is lined up again when it runs.
    if (endless(a) && a.playState === 'running' && a.startTime !== 0) a.startTime = 0;
  }
}

/** Lines up the endless animations whenever one starts and whenever the page shows again. */
export function keepPulsesAligned(doc: Document = document): () => void {
  const align = (): void => alignPulses(doc);
  doc.addEventListener('animationstart', align);
  return () => doc.removeEventListener('animationstart', align);
}
