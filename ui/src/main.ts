import { mount } from 'svelte';
import App from './components/App.svelte';
// After the components, so the shared rules stand last in the stylesheet.
import './global.css';

mount(App, { target: document.getElementById('app')! });

// While the window is hidden the page's animations pause (the rule is in global.css).
const markHidden = (): void => {
  document.documentElement.toggleAttribute('data-hidden', document.hidden);
};
document.addEventListener('visibilitychange', markHidden);
markHidden();
