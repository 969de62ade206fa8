import { mount } from 'svelte';
import App from './components/App.svelte';
// After the components, so the shared rules stand last in the stylesheet.
import './global.css';
import { paintBackdrop } from './lib/backdrop';
import { languageStore } from './lib/language.svelte';
import { alignPulses, keepPulsesAligned } from './lib/pulses';

// The document's language before anything of the page stands: the engine looks every font of a
// page up again for a new language, and set only once the page was built (by the view's start-up),
// it had the whole first frame styled twice before it was painted, about 60 ms of the 230 the web
// view took from loading the page to its first paint.
document.documentElement.lang = languageStore.lang;

mount(App, { target: document.getElementById('app')! });

// The backdrop's bitmap only makes later frames cheaper; the page's rule paints the same gradient
// until it stands. Drawn, encoded and decoded after the first frame, it does not hold that frame up.
requestAnimationFrame(() => setTimeout(() => paintBackdrop(), 0));

// While the window is hidden (or minimized) the page's animations pause (the rule is in
// global.css); shown again, they step together once more.
const markHidden = (): void => {
  document.documentElement.toggleAttribute('data-hidden', document.hidden);
  if (!document.hidden) alignPulses();
};
keepPulsesAligned();
document.addEventListener('visibilitychange', markHidden);
markHidden();
