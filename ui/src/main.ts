import { mount } from 'svelte';
import App from './components/App.svelte';
// After the components, so the shared rules stand last in the stylesheet.
import './global.css';

mount(App, { target: document.getElementById('app')! });
