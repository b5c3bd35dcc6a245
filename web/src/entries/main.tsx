import { translate } from '../i18n/translate';
import { ConfigBootstrap } from '../shell/ConfigBootstrap';
import { mount } from './mount';

document.title = translate('app.name');
mount(<ConfigBootstrap />);
