import { mount } from 'svelte';
import App from './components/App.svelte';
// After the components, so the shared rules stand last in the stylesheet.
import './global.css';
import { paintBackdrop } from './lib/backdrop';
import { alignPulses, keepPulsesAligned } from './lib/pulses';

// Before the first frame, so the page is never painted without it.
paintBackdrop();

mount(App, { target: document.getElementById('app')! });

// While the window is hidden (or minimized) the page's animations pause (the rule is in
// global.css); shown again, they step together once more.
const markHidden = (): void => {
  document.documentElement.toggleAttribute('data-hidden', document.hidden);
  if (!document.hidden) alignPulses();
};
keepPulsesAligned();
document.addEventListener('visibilitychange', markHidden);
markHidden();
